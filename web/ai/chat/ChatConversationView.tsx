import { useEffect, useRef } from 'react';
import type { ChatMessage } from './chatHistory';
import { ChatMessageItem } from './ChatMessageItem';
import type { CodeBlockHandlers } from './ChatMarkdown';

interface ChatConversationViewProps {
  messages: readonly ChatMessage[];
  isBusy: boolean;
  streamingId: string | null;
  hasContext: boolean;
  handlers: CodeBlockHandlers;
}

/** The scrolling conversation, or the greeting while it is empty. */
export function ChatConversationView({
  messages,
  isBusy,
  streamingId,
  hasContext,
  handlers,
}: ChatConversationViewProps) {
  const end = useRef<HTMLDivElement>(null);

  useEffect(() => {
    end.current?.scrollIntoView?.({ behavior: 'smooth', block: 'end' });
  }, [messages]);

  if (messages.length === 0) {
    return (
      <div className="flex flex-1 flex-col items-center justify-center gap-1 p-6 text-center">
        <p className="text-base font-medium">How can I help you today?</p>
        <p className="text-sm text-muted-foreground">Ask me anything about your code snippets!</p>
        {!hasContext && (
          <p className="text-sm text-amber-600 dark:text-amber-400">
            Select snippets to add context.
          </p>
        )}
      </div>
    );
  }
  return (
    <div
      className="snippet-scrollbar flex-1 overflow-y-auto px-4 py-3"
      data-testid="chat-conversation"
    >
      <div className="flex flex-col gap-3">
        {messages.map((message) => (
          <ChatMessageItem
            key={message.id}
            message={message}
            streaming={isBusy && message.id === streamingId}
            handlers={handlers}
          />
        ))}
      </div>
      <div ref={end} />
    </div>
  );
}
