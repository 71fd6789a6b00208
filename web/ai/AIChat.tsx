// Stands in for the chat panel.
export function AIChat({ open }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  if (!open) return null;
  return <aside data-testid="ai-chat">AI chat</aside>;
}
