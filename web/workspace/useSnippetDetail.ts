import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from '@/data/atoms';
import type { Fragment, SnippetTag } from '@/data/snippetTypes';
import { useFolders } from '@/data/useFolders';
import { useSnippets } from '@/data/useSnippets';
import { useTags } from '@/data/useTags';
import { usePowerSync } from '@/store/powerSyncContext';
import { applyMetadata, type StoredFragment } from './applyMetadata';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import { refuseOversizedContent } from './refuseOversizedContent';
import { useFieldDraft } from './useFieldDraft';

const NEW_FRAGMENT_TITLE = 'New Fragment';

/**
 * The open snippet, its editable copies and every write the workspace makes. Each handler calls
 * one mutation at once; nothing is delayed or batched.
 */
export function useSnippetDetail() {
  const [snippetId, setSnippetId] = useAtom(selectedSnippetIdAtom);
  const [selectedFragmentId, setSelectedFragmentId] = useAtom(selectedFragmentIdAtom);
  const defaultLanguage = useAtomValue(defaultLanguageAtom);
  const snippets = useSnippets();
  const { folders, createFolder } = useFolders();
  const { tags: allTags, createTag } = useTags();
  const { data: record, isLoading } = snippets.getSnippetById(snippetId ?? '');

  const titleDraft = useFieldDraft(record?.id ?? null, record?.title ?? '');
  const descriptionDraft = useFieldDraft(record?.id ?? null, record?.description ?? '');
  const [context, setContext] = useState('');
  const [editingTitleId, setEditingTitleId] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);

  // The context is edited in its own dialog and written on every change.
  const storedContext = `${record?.id}:${record?.context ?? ''}`;
  const [followedContext, setFollowedContext] = useState(storedContext);
  if (followedContext !== storedContext) {
    setFollowedContext(storedContext);
    setContext(record?.context ?? '');
  }

  // On each arrival the selection stays on one of the record's fragments, else falls to the
  // first one. Only an arrival moves it: a fragment just added is selected before it arrives.
  const selection = useRef(selectedFragmentId);
  useLayoutEffect(() => {
    selection.current = selectedFragmentId;
  });
  useEffect(() => {
    if (!record) return;
    if (record.fragments.some((fragment) => fragment.id === selection.current)) return;
    setSelectedFragmentId(record.fragments[0]?.id ?? null);
  }, [record, setSelectedFragmentId]);

  // The metadata run (and its Undo) compares against the fragments as stored at that moment: the
  // record on screen may not have caught up with writes made a moment ago.
  const database = usePowerSync();
  const latestRecord = useRef(record);
  useLayoutEffect(() => {
    latestRecord.current = record;
  });
  const storedFragments = async (snippetId: string): Promise<StoredFragment[]> => {
    try {
      return await database.getAll<StoredFragment>(
        'SELECT id, title, language FROM fragments WHERE snippet_id = ? ORDER BY order_index',
        [snippetId],
      );
    } catch (error) {
      console.error('Failed to read the fragments:', error);
      return latestRecord.current?.id === snippetId ? latestRecord.current.fragments : [];
    }
  };

  const readOnly = record?.status === 'trash';
  const editable = record !== null && !readOnly ? record : null;

  // Only the committed field is written: the other fields' copies may be older than what is
  // stored (another tab or device changed them meanwhile).
  const handleTitleBlur = () => {
    const text = titleDraft.commit();
    if (editable && text !== null) snippets.updateSnippet.mutate({ id: editable.id, title: text });
  };

  const handleDescriptionBlur = () => {
    const text = descriptionDraft.commit();
    if (editable && text !== null) {
      snippets.updateSnippet.mutate({ id: editable.id, description: text });
    }
  };

  const onContextChange = (text: string) => {
    if (!editable || text === context) return;
    setContext(text);
    snippets.updateSnippet.mutate({ id: editable.id, context: text });
  };

  const onTagsChange = (tags: readonly SnippetTag[]) => {
    if (!editable) return;
    snippets.updateSnippet.mutate({
      id: editable.id,
      tags: [...new Set(tags.map((tag) => tag.id))],
    });
  };

  const onFolderChange = (folderId: string | null) => {
    if (!editable) return;
    snippets.updateSnippet.mutate({ id: editable.id, folder_id: folderId ?? null });
  };

  const onToggleFavorite = () => {
    if (!editable) return;
    snippets.toggleFavorite.mutate({ id: editable.id, isFavorite: !editable.isFavorite });
  };

  const onToggleSharing = () => {
    if (!editable) return;
    snippets.toggleSharing.mutate({ id: editable.id, isShared: !editable.isShared });
  };

  const onDeleteClick = () => setConfirmOpen(true);

  const confirmDelete = () => {
    if (record) {
      if (readOnly) snippets.deleteSnippet.mutate(record.id);
      else snippets.moveToTrash.mutate(record.id);
      setSnippetId(null);
    }
    setConfirmOpen(false);
  };

  const restore = () => {
    if (record && readOnly) snippets.restoreFromTrash.mutate(record.id);
  };

  const handleAddFragment = () => {
    if (!editable) return;
    const last = editable.fragments[editable.fragments.length - 1];
    snippets.createFragment.mutate({
      snippetId: editable.id,
      title: NEW_FRAGMENT_TITLE,
      content: '',
      language: last ? (last.language ?? defaultLanguage) : defaultLanguage,
    });
  };

  const handleUpdateFragmentTitle = (fragmentId: string, text: string) => {
    if (readOnly || fragmentId !== editingTitleId) return;
    const fragment = record?.fragments.find((f) => f.id === fragmentId);
    if (record && fragment && text !== (fragment.title ?? '')) {
      snippets.updateFragment.mutate({ id: fragmentId, snippetId: record.id, title: text });
    }
    setEditingTitleId(null);
  };

  const handleUpdateFragmentContent = (fragmentId: string, text: string) => {
    if (!editable || editingTitleId !== null || refuseOversizedContent(text)) return;
    snippets.updateFragment.mutate({ id: fragmentId, snippetId: editable.id, content: text });
  };

  const handleUpdateFragmentLanguage = (fragmentId: string, value: string) => {
    if (!editable) return;
    snippets.updateFragment.mutate({ id: fragmentId, snippetId: editable.id, language: value });
  };

  const handleDeleteFragment = (fragmentId: string) => {
    if (!editable) return;
    snippets.deleteFragment.mutate({ id: fragmentId, snippetId: editable.id });
    if (fragmentId === selectedFragmentId && editable.fragments.length > 1) {
      const next = editable.fragments.find((fragment) => fragment.id !== fragmentId);
      setSelectedFragmentId(next?.id ?? null);
    }
  };

  const handleReorderFragments = (ordered: readonly Fragment[], onFailure?: () => void) => {
    if (!editable) return;
    snippets.updateFragmentsOrder.mutate(
      { snippetId: editable.id, fragmentIds: ordered.map((fragment) => fragment.id) },
      { onError: onFailure },
    );
  };

  const handleUpdatedMetadata = async (update: MetadataUpdate): Promise<void> => {
    if (!editable) throw new Error('The snippet can no longer be changed');
    await applyMetadata(update, {
      snippetId: editable.id,
      fragments: () => storedFragments(editable.id),
      folders,
      tags: allTags,
      // A run that answers after another snippet was opened leaves that snippet's fields alone.
      setLocalTitle: (text) => latestRecord.current?.id === editable.id && titleDraft.show(text),
      setLocalDescription: (text) =>
        latestRecord.current?.id === editable.id && descriptionDraft.show(text),
      createFolder: (name) => createFolder.mutateAsync({ name, silent: true }),
      createTag: (name) => createTag.mutateAsync({ name, silent: true }),
      updateSnippet: (input) => snippets.updateSnippet.mutateAsync(input),
      updateFragment: (input) => snippets.updateFragment.mutateAsync(input),
    });
  };

  return {
    record,
    isLoading: isLoading && Boolean(snippetId),
    readOnly,
    title: titleDraft.text,
    setTitle: titleDraft.edit,
    description: descriptionDraft.text,
    setDescription: descriptionDraft.edit,
    context,
    selectedFragmentId,
    setActiveFragmentId: setSelectedFragmentId,
    editingTitleId,
    setEditingTitleId,
    confirmOpen,
    setConfirmOpen,
    handleTitleBlur,
    handleDescriptionBlur,
    onContextChange,
    onTagsChange,
    onFolderChange,
    onToggleFavorite,
    onToggleSharing,
    onDeleteClick,
    confirmDelete,
    restore,
    handleAddFragment,
    handleUpdateFragmentTitle,
    handleUpdateFragmentContent,
    handleUpdateFragmentLanguage,
    handleDeleteFragment,
    handleReorderFragments,
    handleUpdatedMetadata,
  };
}

export type SnippetDetail = ReturnType<typeof useSnippetDetail>;
