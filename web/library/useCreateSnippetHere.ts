import { useSetAtom } from 'jotai';
import { useCallback } from 'react';
import { defaultSnippetTitles } from '@/data/snippetTitles';
import { useFolders } from '@/data/useFolders';
import { useTags } from '@/data/useTags';
import type { UseSnippetsResult } from '@/data/useSnippets';
import { titleFocusRequestAtom } from '@/data/titleFocusAtom';
import { useLibraryAddress } from './libraryAddress';

/**
 * Creates a "New Snippet" in the folder or with the tag the address shows. A folder or tag id
 * that the loaded lists do not know (a stale or hand-typed address) is not written into the row.
 * The new snippet opens with its title field focused and selected, so typing names it.
 */
export function useCreateSnippetHere(createSnippet: UseSnippetsResult['createSnippet']) {
  const { folderId, tagId } = useLibraryAddress();
  const { folders, isLoading: foldersLoading } = useFolders();
  const { tags, isLoading: tagsLoading } = useTags();
  const requestTitleFocus = useSetAtom(titleFocusRequestAtom);

  return useCallback(() => {
    const folderKnown = foldersLoading || folders.some((folder) => folder.id === folderId);
    const tagKnown = tagsLoading || tags.some((tag) => tag.id === tagId);
    const folder = folderId && folderKnown ? folderId : null;
    const tag = tagId && tagKnown ? tagId : null;
    // Keys typed for the title before it shows must not press the button again.
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    createSnippet.mutate(
      {
        title: defaultSnippetTitles[0],
        description: '',
        folder_id: folder,
        tags: tag ? [tag] : [],
        status: 'active',
      },
      { onSuccess: (created) => requestTitleFocus(created.id) },
    );
  }, [
    createSnippet,
    folderId,
    folders,
    foldersLoading,
    requestTitleFocus,
    tagId,
    tags,
    tagsLoading,
  ]);
}
