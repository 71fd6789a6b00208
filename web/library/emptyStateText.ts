import type { LibraryAddress } from './libraryAddress';

/** What an empty list says, by search and view. */
export function emptyStateText(searchText: string, { view }: LibraryAddress): string {
  if (searchText) return 'No snippets found matching your search.';
  if (view === 'trash') return 'Nice and empty.';
  if (view === 'favorites')
    return 'No favorite snippets yet. Show your snippets some love \u2764\uFE0F';
  if (view === 'shared') return 'Share some snippets to see them here.';
  return 'No snippets yet. Create your first one!';
}
