import { useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { notify } from '@/kit/notify';
import type { FolderRow } from '@/store/appSchema';
import { requireOwnerId } from '@/store/ownerId';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';
import { useLiveQuery } from '@/store/useLiveQuery';
import { useLibraryMutation } from './libraryMutation';
import { libraryQueryOptions } from './liveQueryOptions';
import { newId } from './newId';
import { notifyFailure } from './notices';
import { folderQueryKey } from './queryKeys';
import { sortFolders } from './sortFolders';

export type Folder = FolderRow;

export interface CreateFolderInput {
  name: string;
  icon?: string | null;
  parentId?: string | null;
  silent?: boolean;
}

export interface UpdateFolderInput {
  id: string;
  name?: string | null;
  parentId?: string | null;
  icon?: string | null;
}

const NO_FOLDERS: Folder[] = [];

/** The user's folders, sorted by name, and their writes. */
export function useFolders() {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const query = useLiveQuery<FolderRow, Folder[]>(folderQueryKey, 'SELECT * FROM folders', [], {
    ...libraryQueryOptions,
    select: sortFolders,
  });
  const invalidateFolders = () => void queryClient.invalidateQueries({ queryKey: folderQueryKey });

  const createFolder = useLibraryMutation<CreateFolderInput, Folder & { silent?: boolean }>({
    run: async (input) => {
      const ownerId = requireOwnerId(connector);
      const folder: Folder = {
        id: newId(),
        name: input.name,
        icon: input.icon ?? null,
        parent_id: input.parentId ?? null,
        user_id: ownerId,
      };
      await database.execute(
        'INSERT INTO folders (id, name, icon, parent_id, user_id) VALUES (?, ?, ?, ?, ?)',
        [folder.id, folder.name, folder.icon, folder.parent_id, folder.user_id],
      );
      return { ...folder, silent: input.silent };
    },
    onSuccess: (result) => {
      invalidateFolders();
      if (result.silent !== true) notify.success('Folder created successfully');
    },
    onError: (error) => notifyFailure('Failed to create folder: ', error),
  });

  const updateFolder = useLibraryMutation<UpdateFolderInput, UpdateFolderInput>({
    run: async (input) => {
      const ownerId = requireOwnerId(connector);
      await database.execute(
        'UPDATE folders SET name = ?, parent_id = ?, icon = ? WHERE id = ? AND user_id = ?',
        [input.name ?? null, input.parentId ?? null, input.icon ?? null, input.id, ownerId],
      );
      return input;
    },
    onSuccess: () => {
      invalidateFolders();
      notify.success('Folder updated successfully');
    },
    onError: (error) => notifyFailure('Failed to update folder: ', error),
  });

  const deleteFolder = useLibraryMutation<string, string>({
    run: async (id) => {
      // Its snippets become uncategorized first, so none is left pointing at a missing folder.
      await database.execute('UPDATE snippets SET folder_id = NULL WHERE folder_id = ?', [id]);
      await database.execute('DELETE FROM folders WHERE id = ?', [id]);
      return id;
    },
    onSuccess: () => {
      invalidateFolders();
      notify.success('Folder deleted successfully');
    },
    onError: (error) => notifyFailure('Failed to delete folder: ', error),
  });

  const { data, isLoading, error, refetch } = query;
  // One object while nothing in it changed, so a view drawn from it is not drawn again for nothing.
  return useMemo(
    () => ({
      folders: data ?? NO_FOLDERS,
      isLoading,
      error,
      createFolder,
      updateFolder,
      deleteFolder,
      refetch,
    }),
    [data, isLoading, error, createFolder, updateFolder, deleteFolder, refetch],
  );
}
