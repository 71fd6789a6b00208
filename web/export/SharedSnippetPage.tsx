import { useParams } from 'react-router';

// Stands in for the public page of a shared snippet.
export function SharedSnippetPage() {
  const { snippetId } = useParams();
  return (
    <main className="flex h-screen items-center justify-center" data-testid="shared-snippet-page">
      <p>Shared snippet {snippetId}</p>
    </main>
  );
}
