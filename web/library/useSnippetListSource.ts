import { useMemo } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import type { UseSnippetsResult } from '@/data/useSnippets';
import type { LibraryAddress } from './libraryAddress';

const NO_SNIPPETS: Snippet[] = [];

export interface SnippetListSource {
  list: Snippet[];
  isLoading: boolean;
  error: Error | null;
}

/**
 * The list the address names. Every view's query stays live while the panel is mounted, so
 * switching views shows data at once; the folder and tag queries idle while none is named.
 */
export function useSnippetListSource(
  library: UseSnippetsResult,
  { view, folderId, tagId }: LibraryAddress,
): SnippetListSource {
  const trash = library.getSnippetsByStatus('trash');
  const byFolder = library.getSnippetsByFolder(folderId);
  const tagIds = useMemo(() => (tagId ? [tagId] : []), [tagId]);
  const byTag = library.getSnippetsByTags(tagIds);
  const favorites = library.getFavoriteSnippets;
  const shared = library.getSharedSnippets;

  const chosen =
    view === 'trash'
      ? trash.data
      : view === 'favorites'
        ? favorites.data
        : view === 'shared'
          ? shared.data
          : folderId
            ? byFolder.data
            : tagId
              ? byTag.data
              : library.snippets;

  return {
    list: chosen ?? NO_SNIPPETS,
    isLoading:
      library.isLoading ||
      trash.isLoading ||
      byFolder.isLoading ||
      byTag.isLoading ||
      favorites.isLoading ||
      shared.isLoading,
    error: library.error,
  };
}
