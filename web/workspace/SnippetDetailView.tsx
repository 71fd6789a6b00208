import { useAtomValue } from 'jotai';
import { ArrowLeft } from 'lucide-react';
import { selectedSnippetIdAtom } from '@/data/atoms';
import { useSnippets } from '@/data/useSnippets';
import { Button } from '@/kit/Button';
import { SidebarTrigger } from '@/kit/SidebarTrigger';
import { CodeEditor } from './CodeEditor';

interface SnippetDetailViewProps {
  showBackButton?: boolean;
  onBack?: () => void;
  showSidebarTrigger?: boolean;
}

// Stands in for the detail view: the open snippet's title and its first fragment, read-only.
export function SnippetDetailView({
  showBackButton,
  onBack,
  showSidebarTrigger,
}: SnippetDetailViewProps) {
  const selectedSnippetId = useAtomValue(selectedSnippetIdAtom);
  const { getSnippetById } = useSnippets();
  const { data: snippet } = getSnippetById(selectedSnippetId ?? '');

  return (
    <section className="flex h-full flex-col" data-testid="snippet-detail">
      <header className="flex items-center gap-2 border-b p-2">
        {showSidebarTrigger && <SidebarTrigger />}
        {showBackButton && (
          <Button variant="ghost" size="icon" onClick={onBack} aria-label="Back">
            <ArrowLeft />
          </Button>
        )}
        <h2 className="text-sm font-semibold">{snippet?.title ?? 'No snippet selected'}</h2>
      </header>
      {snippet && (
        <CodeEditor
          language={snippet.fragments[0]?.language}
          value={snippet.fragments[0]?.content ?? ''}
          readOnly
        />
      )}
    </section>
  );
}
