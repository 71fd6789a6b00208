import { Badge } from '@/kit/Badge';
import type { Snippet } from '@/data/snippetTypes';

/** The snippets the next question is about, or a hint to choose some. */
export function ChatContextBar({ snippets }: { snippets: readonly Snippet[] }) {
  if (snippets.length === 0) {
    return (
      <div className="rounded-md bg-amber-100 px-3 py-2 text-xs text-amber-900 dark:bg-amber-950/60 dark:text-amber-200">
        <span aria-hidden>💡</span> Select snippets to provide context for the AI assistant.
      </div>
    );
  }
  return (
    <div
      className="flex max-h-20 flex-wrap items-center gap-1 overflow-y-auto text-xs"
      data-testid="chat-context"
    >
      <span className="text-muted-foreground">Context:</span>
      {snippets.map((snippet) => (
        <Badge key={snippet.id} variant="outline" className="max-w-48 truncate font-normal">
          {snippet.title || 'Untitled'}
        </Badge>
      ))}
    </div>
  );
}
