import { useSearchParams } from 'react-router';

/** The library view an address of "/app" names; a sidebar navigation writes one of these or none. */
export interface LibraryAddress {
  /** "trash", "favorites" or "shared", or another value a hand-typed address may carry. */
  view: string | null;
  /** Folder id, empty when none. */
  folderId: string;
  /** Tag id, empty when none. */
  tagId: string;
}

export const LIBRARY_VIEWS = ['favorites', 'shared', 'trash'] as const;
export type LibraryView = (typeof LIBRARY_VIEWS)[number];

export function libraryAddressOf(params: URLSearchParams): LibraryAddress {
  return {
    view: params.get('view'),
    folderId: params.get('folder') ?? '',
    tagId: params.get('tag') ?? '',
  };
}

export function useLibraryAddress(): LibraryAddress {
  const [params] = useSearchParams();
  return libraryAddressOf(params);
}

export function viewPath(view: LibraryView | null): string {
  return view ? `/app?view=${view}` : '/app';
}

export function folderPath(folderId: string): string {
  return `/app?folder=${encodeURIComponent(folderId)}`;
}

export function tagPath(tagId: string): string {
  return `/app?tag=${encodeURIComponent(tagId)}`;
}

/** "All Snippets" is highlighted when no other view, folder or tag is named. */
export function isAllSnippetsAddress({ view, folderId, tagId }: LibraryAddress): boolean {
  return !folderId && !tagId && !(LIBRARY_VIEWS as readonly (string | null)[]).includes(view);
}
