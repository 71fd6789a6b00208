import { MessageSquare } from 'lucide-react';
import { Button } from '@/kit/Button';

// The chat itself is not built yet: its button shows where it will open, disabled until then.
export function AIChatButton({ onClick }: { onClick: () => void }) {
  return (
    <Button
      type="button"
      variant="outline"
      className="fixed bottom-4 right-4 shadow-md"
      onClick={onClick}
      disabled
      title="The AI chat is not available yet"
      data-testid="ai-chat-button"
    >
      <MessageSquare className="h-4 w-4" />
      Ask AI
    </Button>
  );
}
