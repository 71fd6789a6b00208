import { Send } from 'lucide-react';
import type { KeyboardEvent } from 'react';
import { Button } from '@/kit/Button';
import { Textarea } from '@/kit/Textarea';

interface ChatInputBarProps {
  input: string;
  onInputChange: (text: string) => void;
  isBusy: boolean;
  isOnline: boolean;
  /** False while the context snippets' fragments are still being read after a start. */
  contextReady?: boolean;
  onSend: (text: string) => Promise<boolean>;
  onStop: () => void;
}

/** The question field with its send button, a stop button while an answer runs. */
export function ChatInputBar({
  input,
  onInputChange,
  isBusy,
  isOnline,
  contextReady = true,
  onSend,
  onStop,
}: ChatInputBarProps) {
  const canSend = isOnline && contextReady && !isBusy && input.trim() !== '';

  const send = () => {
    if (!canSend) return;
    onInputChange('');
    void onSend(input);
  };

  const handleKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    send();
  };

  return (
    <div>
      <div className="flex items-end gap-2">
        <Textarea
          value={input}
          onChange={(event) => onInputChange(event.target.value)}
          onKeyDown={handleKeyDown}
          placeholder="Send a message..."
          disabled={!isOnline}
          rows={2}
          className="max-h-40 min-h-[44px] resize-none"
          aria-label="Message"
        />
        {isBusy ? (
          <Button
            type="button"
            size="icon"
            variant="outline"
            onClick={onStop}
            aria-label="Stop answering"
          >
            <span className="h-4 w-4 animate-spin rounded-full border-2 border-primary border-t-transparent" />
          </Button>
        ) : (
          <Button
            type="button"
            size="icon"
            onClick={send}
            disabled={!canSend}
            aria-label="Send message"
          >
            <Send />
          </Button>
        )}
      </div>
      {!isOnline && (
        <p className="mt-1 text-xs text-destructive">
          You need an internet connection to use AI features
        </p>
      )}
    </div>
  );
}
