import { useQueryClient } from '@tanstack/react-query';
import { useStore } from 'jotai';
import { useMemo } from 'react';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';
import { useLibraryMutation, type LibraryMutation } from './libraryMutation';
import type {
  CreateFragmentInput,
  CreateFragmentResult,
  CreateSnippetInput,
  CreateSnippetResult,
  DeleteFragmentInput,
  FavoriteInput,
  FragmentsOrderInput,
  SharingInput,
  UpdateFragmentInput,
  UpdateSnippetInput,
} from './snippetWriteInputs';
import { SnippetWrites } from './snippetWrites';

export interface SnippetMutations {
  createSnippet: LibraryMutation<CreateSnippetInput, CreateSnippetResult>;
  updateSnippet: LibraryMutation<UpdateSnippetInput, UpdateSnippetInput>;
  moveToTrash: LibraryMutation<string, string>;
  restoreFromTrash: LibraryMutation<string, string>;
  deleteSnippet: LibraryMutation<string, string>;
  toggleFavorite: LibraryMutation<FavoriteInput, FavoriteInput>;
  toggleSharing: LibraryMutation<SharingInput, SharingInput>;
  createFragment: LibraryMutation<CreateFragmentInput, CreateFragmentResult>;
  updateFragment: LibraryMutation<UpdateFragmentInput, UpdateFragmentInput>;
  deleteFragment: LibraryMutation<DeleteFragmentInput, { snippetId: string }>;
  updateFragmentsOrder: LibraryMutation<FragmentsOrderInput, FragmentsOrderInput>;
}

/** The snippet and fragment writes of the library, as mutations a screen can start and watch. */
export function useSnippetMutations(): SnippetMutations {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const store = useStore();
  const writes = useMemo(
    () => new SnippetWrites({ database, connector, queryClient, store }),
    [database, connector, queryClient, store],
  );

  return {
    createSnippet: useLibraryMutation({ run: (input) => writes.createSnippet(input) }),
    updateSnippet: useLibraryMutation({
      journal: (input) => writes.journalSnippet(input),
      run: (input) => writes.updateSnippet(input),
    }),
    moveToTrash: useLibraryMutation({ run: (id) => writes.moveToTrash(id) }),
    restoreFromTrash: useLibraryMutation({ run: (id) => writes.restoreFromTrash(id) }),
    deleteSnippet: useLibraryMutation({ run: (id) => writes.deleteSnippet(id) }),
    toggleFavorite: useLibraryMutation({ run: (input) => writes.toggleFavorite(input) }),
    toggleSharing: useLibraryMutation({ run: (input) => writes.toggleSharing(input) }),
    createFragment: useLibraryMutation({ run: (input) => writes.createFragment(input) }),
    updateFragment: useLibraryMutation({
      journal: (input) => writes.journalFragment(input),
      run: (input) => writes.updateFragment(input),
    }),
    deleteFragment: useLibraryMutation({ run: (input) => writes.deleteFragment(input) }),
    updateFragmentsOrder: useLibraryMutation({
      run: (input) => writes.updateFragmentsOrder(input),
    }),
  };
}
