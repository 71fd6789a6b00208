import { Loader2 } from 'lucide-react';
import { memo } from 'react';
import { mergeClassNames } from '@/kit/mergeClassNames';
import type { ChatMessage } from './chatHistory';
import { ChatMarkdown, type CodeBlockHandlers } from './ChatMarkdown';

interface ChatMessageItemProps {
  message: ChatMessage;
  /** The answer still arriving: plain text until it is complete. */
  streaming: boolean;
  handlers: CodeBlockHandlers;
}

function timeOf(date: Date): string {
  return date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

/** One entry of the conversation: who, when, and what. */
export const ChatMessageItem = memo(function ChatMessageItem({
  message,
  streaming,
  handlers,
}: ChatMessageItemProps) {
  const isUser = message.role === 'user';
  let body;
  if (isUser || streaming) {
    body =
      streaming && message.content === '' ? (
        <Loader2 className="h-4 w-4 animate-spin text-muted-foreground" aria-label="Answering" />
      ) : (
        <div className="whitespace-pre-wrap break-words">{message.content}</div>
      );
  } else {
    body = <ChatMarkdown content={message.content} handlers={handlers} />;
  }
  return (
    <div
      className={mergeClassNames(
        'rounded-lg px-3 py-2 text-sm',
        isUser ? 'ml-8 bg-primary/10' : 'mr-2 bg-muted/60',
      )}
      data-testid={isUser ? 'chat-question' : 'chat-answer'}
      data-streaming={streaming || undefined}
    >
      <div className="mb-1 flex items-baseline gap-2 text-xs text-muted-foreground">
        <span className="font-semibold text-foreground">{isUser ? 'You' : 'Assistant'}</span>
        <time dateTime={message.timestamp.toISOString()}>{timeOf(message.timestamp)}</time>
      </div>
      {body}
    </div>
  );
});
