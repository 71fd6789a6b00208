// Stands in for the chat's opening button.
export function AIChatButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      className="fixed bottom-4 right-4"
      onClick={onClick}
      data-testid="ai-chat-button"
    >
      Ask AI
    </button>
  );
}
