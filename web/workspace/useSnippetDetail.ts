import { useAtom, useAtomValue, useStore } from 'jotai';
import { useEffect, useState, useSyncExternalStore } from 'react';
import { selectedFragmentIdAtom, selectedSnippetIdAtom } from '@/data/atoms';
import { readStoredFragments } from '@/data/storedFragments';
import { useFolders } from '@/data/useFolders';
import { useSnippetMutations } from '@/data/snippetMutations';
import { useSnippetById } from '@/data/snippetQueries';
import { useTags } from '@/data/useTags';
import { usePowerSync } from '@/store/powerSyncContext';
import { SnippetDetailModel } from './snippetDetailModel';

/** The open snippet, its editable copies and every write the workspace makes. */
export function useSnippetDetail() {
  const snippetId = useAtomValue(selectedSnippetIdAtom);
  const [selectedFragmentId, setSelectedFragmentId] = useAtom(selectedFragmentIdAtom);
  const store = useStore();
  const database = usePowerSync();
  // The writes and the open record only: the lists' hook would draw the open snippet again at
  // every list refresh (a sync or an import brings one a second).
  const writes = useSnippetMutations();
  const { folders, createFolder } = useFolders();
  const { tags, createTag } = useTags();
  const { data: record, isLoading } = useSnippetById(snippetId ?? '');

  const [model] = useState(() => new SnippetDetailModel(store));
  model.connect({
    writes,
    folders,
    tags,
    createFolder: (name) => createFolder.mutateAsync({ name, silent: true }),
    createTag: (name) => createTag.mutateAsync({ name, silent: true }),
    readStoredFragments: (id) => readStoredFragments(database, id),
  });
  model.follow(record ?? null);
  const state = useSyncExternalStore(model.subscribe, model.snapshot);
  useEffect(() => model.placeSelection(record ?? null), [model, record]);

  return {
    record,
    isLoading: isLoading && Boolean(snippetId),
    readOnly: record?.status === 'trash',
    title: state.title,
    setTitle: model.setTitle,
    description: state.description,
    setDescription: model.setDescription,
    context: state.context,
    selectedFragmentId,
    setActiveFragmentId: setSelectedFragmentId,
    editingTitleId: state.editingTitleId,
    setEditingTitleId: model.setEditingTitleId,
    confirmOpen: state.confirmOpen,
    setConfirmOpen: model.setConfirmOpen,
    handleTitleBlur: model.handleTitleBlur,
    handleDescriptionBlur: model.handleDescriptionBlur,
    onContextChange: model.onContextChange,
    onTagsChange: model.onTagsChange,
    onFolderChange: model.onFolderChange,
    onToggleFavorite: model.onToggleFavorite,
    onToggleSharing: model.onToggleSharing,
    onDeleteClick: model.onDeleteClick,
    confirmDelete: model.confirmDelete,
    restore: model.restore,
    handleAddFragment: model.handleAddFragment,
    handleUpdateFragmentTitle: model.handleUpdateFragmentTitle,
    handleUpdateFragmentContent: model.handleUpdateFragmentContent,
    handleUpdateFragmentLanguage: model.handleUpdateFragmentLanguage,
    handleDeleteFragment: model.handleDeleteFragment,
    handleReorderFragments: model.handleReorderFragments,
    handleUpdatedMetadata: model.handleUpdatedMetadata,
  };
}

export type SnippetDetail = ReturnType<typeof useSnippetDetail>;
