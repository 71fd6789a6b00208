import { useAtom } from 'jotai';
import { selectedSnippetIdAtom } from '@/data/atoms';
import { useSnippets } from '@/data/useSnippets';
import { SidebarTrigger } from '@/kit/SidebarTrigger';
import { mergeClassNames } from '@/kit/mergeClassNames';

// Stands in for the snippet list: every active snippet, newest change first; a click opens it.
export function SnippetListPanel() {
  const { snippets, isLoading } = useSnippets();
  const [selectedSnippetId, setSelectedSnippetId] = useAtom(selectedSnippetIdAtom);

  return (
    <section className="flex h-full flex-col" data-testid="snippet-list-panel">
      <header className="flex items-center gap-2 border-b p-2">
        <SidebarTrigger />
        <h2 className="text-sm font-semibold">Snippets</h2>
      </header>
      <ul className="snippet-scrollbar flex-1 overflow-y-auto">
        {isLoading && <li className="p-3 text-sm text-muted-foreground">Loading…</li>}
        {snippets.map((snippet) => (
          <li key={snippet.id}>
            <button
              type="button"
              className={mergeClassNames(
                'w-full border-b p-3 text-left text-sm hover:bg-accent',
                snippet.id === selectedSnippetId && 'bg-accent',
              )}
              onClick={() => setSelectedSnippetId(snippet.id)}
            >
              {snippet.title || 'Untitled'}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
