import type { createStore } from 'jotai';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from '@/data/atoms';
import type { SnippetMutations } from '@/data/snippetMutations';
import type { Fragment, Snippet, SnippetTag } from '@/data/snippetTypes';
import type { StoredFragment } from '@/data/storedFragments';
import type { Folder } from '@/data/useFolders';
import type { CreatedTag, Tag } from '@/data/useTags';
import { applyMetadata } from './applyMetadata';
import { FieldDraft } from './fieldDraft';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import { refuseOversizedContent } from './refuseOversizedContent';

const NEW_FRAGMENT_TITLE = 'New Fragment';

// Only the typing benchmark builds with this set, to measure typing without the content write.
const writesContent = import.meta.env.VITE_BENCH_NO_CONTENT_WRITE !== 'true';

/** The writes the detail view starts: each at once, nothing delayed or batched. */
export type DetailWrites = {
  [K in keyof SnippetMutations]: Pick<SnippetMutations[K], 'mutate' | 'mutateAsync'>;
};

/** What the detail view writes through and compares with, as of the latest render. */
export interface DetailLibrary {
  writes: DetailWrites;
  folders: readonly Folder[];
  tags: readonly Tag[];
  createFolder: (name: string) => Promise<Folder>;
  createTag: (name: string) => Promise<CreatedTag>;
  /** A snippet's fragments as stored now. */
  readStoredFragments: (snippetId: string) => Promise<StoredFragment[]>;
}

/** What the detail view shows besides the record. */
export interface DetailState {
  title: string;
  description: string;
  context: string;
  editingTitleId: string | null;
  confirmOpen: boolean;
}

/**
 * The open snippet's editable copies and every write the workspace makes from them. Records are
 * handed in as they are read (`follow`); the state it shows is read with `snapshot` and changes
 * are told to `subscribe`rs.
 */
export class SnippetDetailModel {
  private record: Snippet | null = null;
  private readonly titleDraft = new FieldDraft();
  private readonly descriptionDraft = new FieldDraft();
  private followedContext: string | null = null;
  private context = '';
  private editingTitleId: string | null = null;
  private confirmOpen = false;
  private state: DetailState;
  private readonly listeners = new Set<() => void>();
  private library: DetailLibrary | null = null;

  constructor(private readonly store: ReturnType<typeof createStore>) {
    this.state = this.makeState();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): DetailState => this.state;

  /** The writes, folders and tags to use from now on. */
  connect(library: DetailLibrary): void {
    this.library = library;
  }

  /**
   * Takes the record as read now. Tells no subscriber: whoever hands the record in reads the
   * snapshot next.
   */
  follow(record: Snippet | null): void {
    this.record = record;
    this.titleDraft.follow(record?.id ?? null, record?.title ?? '');
    this.descriptionDraft.follow(record?.id ?? null, record?.description ?? '');
    // The context is edited in its own dialog and written on every change.
    const storedContext = `${record?.id}:${record?.context ?? ''}`;
    if (this.followedContext !== storedContext) {
      this.followedContext = storedContext;
      this.context = record?.context ?? '';
    }
    this.update(false);
  }

  /**
   * On each arrival the selection stays on one of the record's fragments, else falls to the
   * first one. Only an arrival moves it: a fragment just added is selected before it arrives.
   */
  placeSelection(record: Snippet | null): void {
    if (!record) return;
    const selected = this.store.get(selectedFragmentIdAtom);
    if (record.fragments.some((fragment) => fragment.id === selected)) return;
    this.store.set(selectedFragmentIdAtom, record.fragments[0]?.id ?? null);
  }

  private makeState(): DetailState {
    return {
      title: this.titleDraft.text,
      description: this.descriptionDraft.text,
      context: this.context,
      editingTitleId: this.editingTitleId,
      confirmOpen: this.confirmOpen,
    };
  }

  private update(tell = true): void {
    const next = this.makeState();
    const same = (Object.keys(next) as (keyof DetailState)[]).every(
      (key) => next[key] === this.state[key],
    );
    if (same) return;
    this.state = next;
    if (tell) for (const listener of this.listeners) listener();
  }

  private get writes(): DetailWrites {
    if (!this.library) throw new Error('The detail view has no library to write to');
    return this.library.writes;
  }

  private get readOnly(): boolean {
    return this.record?.status === 'trash';
  }

  private get editable(): Snippet | null {
    return this.record !== null && !this.readOnly ? this.record : null;
  }

  setTitle = (text: string): void => {
    this.titleDraft.edit(text);
    this.update();
  };

  setDescription = (text: string): void => {
    this.descriptionDraft.edit(text);
    this.update();
  };

  setEditingTitleId = (id: string | null): void => {
    this.editingTitleId = id;
    this.update();
  };

  setConfirmOpen = (open: boolean): void => {
    this.confirmOpen = open;
    this.update();
  };

  // Only the committed field is written: the other fields' copies may be older than what is
  // stored (another tab or device changed them meanwhile).
  handleTitleBlur = (): void => {
    const text = this.titleDraft.commit();
    const editable = this.editable;
    if (editable && text !== null)
      this.writes.updateSnippet.mutate({ id: editable.id, title: text });
  };

  handleDescriptionBlur = (): void => {
    const text = this.descriptionDraft.commit();
    const editable = this.editable;
    if (editable && text !== null) {
      this.writes.updateSnippet.mutate({ id: editable.id, description: text });
    }
  };

  onContextChange = (text: string): void => {
    const editable = this.editable;
    if (!editable || text === this.context) return;
    this.context = text;
    this.update();
    this.writes.updateSnippet.mutate({ id: editable.id, context: text });
  };

  onTagsChange = (tags: readonly SnippetTag[]): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.updateSnippet.mutate({
      id: editable.id,
      tags: [...new Set(tags.map((tag) => tag.id))],
    });
  };

  onFolderChange = (folderId: string | null): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.updateSnippet.mutate({ id: editable.id, folder_id: folderId ?? null });
  };

  onToggleFavorite = (): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.toggleFavorite.mutate({ id: editable.id, isFavorite: !editable.isFavorite });
  };

  onToggleSharing = (): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.toggleSharing.mutate({ id: editable.id, isShared: !editable.isShared });
  };

  onDeleteClick = (): void => this.setConfirmOpen(true);

  confirmDelete = (): void => {
    const record = this.record;
    if (record) {
      if (this.readOnly) this.writes.deleteSnippet.mutate(record.id);
      else this.writes.moveToTrash.mutate(record.id);
      this.store.set(selectedSnippetIdAtom, null);
    }
    this.setConfirmOpen(false);
  };

  restore = (): void => {
    if (this.record && this.readOnly) this.writes.restoreFromTrash.mutate(this.record.id);
  };

  handleAddFragment = (): void => {
    const editable = this.editable;
    if (!editable) return;
    const last = editable.fragments[editable.fragments.length - 1];
    const defaultLanguage = this.store.get(defaultLanguageAtom);
    this.writes.createFragment.mutate({
      snippetId: editable.id,
      title: NEW_FRAGMENT_TITLE,
      content: '',
      language: last ? (last.language ?? defaultLanguage) : defaultLanguage,
    });
  };

  handleUpdateFragmentTitle = (fragmentId: string, text: string): void => {
    if (this.readOnly || fragmentId !== this.editingTitleId) return;
    const record = this.record;
    const fragment = record?.fragments.find((f) => f.id === fragmentId);
    if (record && fragment && text !== (fragment.title ?? '')) {
      this.writes.updateFragment.mutate({ id: fragmentId, snippetId: record.id, title: text });
    }
    this.setEditingTitleId(null);
  };

  handleUpdateFragmentContent = (fragmentId: string, text: string): void => {
    const editable = this.editable;
    if (!editable || this.editingTitleId !== null || refuseOversizedContent(text)) return;
    if (!writesContent) return;
    this.writes.updateFragment.mutate({ id: fragmentId, snippetId: editable.id, content: text });
  };

  handleUpdateFragmentLanguage = (fragmentId: string, value: string): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.updateFragment.mutate({ id: fragmentId, snippetId: editable.id, language: value });
  };

  handleDeleteFragment = (fragmentId: string): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.deleteFragment.mutate({ id: fragmentId, snippetId: editable.id });
    if (fragmentId === this.store.get(selectedFragmentIdAtom) && editable.fragments.length > 1) {
      const next = editable.fragments.find((fragment) => fragment.id !== fragmentId);
      this.store.set(selectedFragmentIdAtom, next?.id ?? null);
    }
  };

  handleReorderFragments = (ordered: readonly Fragment[], onFailure?: () => void): void => {
    const editable = this.editable;
    if (!editable) return;
    this.writes.updateFragmentsOrder.mutate(
      { snippetId: editable.id, fragmentIds: ordered.map((fragment) => fragment.id) },
      { onError: onFailure },
    );
  };

  // The metadata run (and its Undo) compares against the fragments as stored at that moment: the
  // record on screen may not have caught up with writes made a moment ago.
  private async storedFragments(
    library: DetailLibrary,
    snippetId: string,
  ): Promise<StoredFragment[]> {
    try {
      return await library.readStoredFragments(snippetId);
    } catch (error) {
      console.error('Failed to read the fragments:', error);
      return this.record?.id === snippetId ? this.record.fragments : [];
    }
  }

  // A run that answers after another snippet was opened leaves that snippet's fields alone.
  private showIfOpen(snippetId: string, draft: FieldDraft, text: string): void {
    if (this.record?.id !== snippetId) return;
    draft.show(text);
    this.update();
  }

  handleUpdatedMetadata = async (update: MetadataUpdate): Promise<void> => {
    const editable = this.editable;
    const library = this.library;
    if (!editable || !library) throw new Error('The snippet can no longer be changed');
    await applyMetadata(update, {
      snippetId: editable.id,
      fragments: () => this.storedFragments(library, editable.id),
      folders: library.folders,
      tags: library.tags,
      setLocalTitle: (text) => this.showIfOpen(editable.id, this.titleDraft, text),
      setLocalDescription: (text) => this.showIfOpen(editable.id, this.descriptionDraft, text),
      createFolder: library.createFolder,
      createTag: library.createTag,
      updateSnippet: (input) => library.writes.updateSnippet.mutateAsync(input),
      updateFragment: (input) => library.writes.updateFragment.mutateAsync(input),
    });
  };
}
