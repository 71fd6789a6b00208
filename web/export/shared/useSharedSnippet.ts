import { useEffect, useState } from 'react';
import { fetchRemoteSnippet, type RemoteSnippet } from '@/data/remoteSnippets';

export type SharedSnippetState =
  | { status: 'loading' }
  | { status: 'shown'; snippet: RemoteSnippet }
  | { status: 'failed'; message: string };

/** Reads a shared snippet once per id, straight from the backend; a later change is not followed. */
export function useSharedSnippet(snippetId: string | undefined): SharedSnippetState {
  const [result, setResult] = useState<{ id: string; state: SharedSnippetState } | null>(null);

  useEffect(() => {
    if (!snippetId) return;
    let stale = false;
    const settle = (state: SharedSnippetState) => {
      if (!stale) setResult({ id: snippetId, state });
    };
    fetchRemoteSnippet(snippetId).then(
      (snippet) => {
        if (!snippet) settle({ status: 'failed', message: 'Snippet not found' });
        else if (!snippet.isShared)
          settle({ status: 'failed', message: 'This snippet is not shared' });
        else settle({ status: 'shown', snippet });
      },
      (error: unknown) => {
        console.error('Error loading snippet:', error);
        settle({ status: 'failed', message: 'Error loading snippet' });
      },
    );
    return () => {
      stale = true;
    };
  }, [snippetId]);

  if (!snippetId) return { status: 'failed', message: 'No snippet ID provided' };
  // A new id forgets the earlier result while it is read.
  return result?.id === snippetId ? result.state : { status: 'loading' };
}
