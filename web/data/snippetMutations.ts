import { useQueryClient } from '@tanstack/react-query';
import { useStore } from 'jotai';
import { notify } from '@/kit/notify';
import { requireOwnerId } from '@/store/ownerId';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from './atoms';
import { useLibraryMutation, type LibraryMutation } from './libraryMutation';
import { newId } from './newId';
import { notifyFailure } from './notices';
import { JOURNALED_COLUMNS, notePendingEdit, type JournaledTable } from './pendingEdits';
import { nowIso } from './nowIso';
import { snippetQueryKeys } from './queryKeys';
import { updateRemoteSnippet } from './remoteSnippets';

/** The title of a new snippet's first fragment. */
export const defaultFragmentTitle = 'New Fragment';

export interface CreateSnippetInput {
  title?: string;
  description?: string;
  folder_id?: string | null;
  tags?: string[];
  status?: string;
}

export interface NewFragmentRecord {
  id: string;
  snippetId: string;
  title: string;
  content: string;
  language: string;
  orderIndex: number;
  user_id: string;
  updated_at: string;
  created_at: string;
}

export type CreateSnippetResult = CreateSnippetInput & {
  id: string;
  fragments: [NewFragmentRecord];
};

export interface UpdateSnippetInput {
  id: string;
  title?: string | null;
  description?: string | null;
  folder_id?: string | null;
  tags?: string[] | null;
  status?: string | null;
  context?: string | null;
}

export interface FavoriteInput {
  id: string;
  isFavorite: boolean;
}

export interface SharingInput {
  id: string;
  isShared: boolean;
}

export interface CreateFragmentInput {
  snippetId: string;
  title: string;
  content?: string;
  language?: string;
}

export interface CreateFragmentResult {
  id: string;
  snippetId: string;
  title: string;
  content: string | undefined;
  language: string | undefined;
  orderIndex: number;
}

export interface UpdateFragmentInput {
  id: string;
  snippetId: string;
  title?: string | null;
  content?: string | null;
  language?: string | null;
}

export interface DeleteFragmentInput {
  id: string;
  snippetId: string;
}

export interface FragmentsOrderInput {
  snippetId: string;
  fragmentIds: string[];
}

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

const SNIPPET_COLUMNS = JOURNALED_COLUMNS.snippets;
const FRAGMENT_COLUMNS = JOURNALED_COLUMNS.fragments;

// The device only ever stores a JSON array of tag ids.
const storedValue = (column: string, value: unknown) =>
  column === 'tags' ? JSON.stringify(value ?? []) : (value as string | number | null);

/** The columns of `input` a write sets, as stored. */
function storedValues(
  columns: readonly string[],
  input: object,
): Record<string, string | number | null> {
  const values: Record<string, string | number | null> = {};
  for (const column of columns) {
    const value = (input as Record<string, unknown>)[column];
    if (value !== undefined) values[column] = storedValue(column, value);
  }
  return values;
}

/** The snippet and fragment writes of the library. */
export function useSnippetMutations(): SnippetMutations {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const store = useStore();

  const invalidateLists = () =>
    void queryClient.invalidateQueries({ queryKey: snippetQueryKeys.all });
  const invalidateSnippet = (id: string) =>
    void queryClient.invalidateQueries({ queryKey: snippetQueryKeys.one(id) });
  const failWith = (prefix: string) => (error: unknown) => notifyFailure(prefix, error);

  const createSnippet = useLibraryMutation<CreateSnippetInput, CreateSnippetResult>({
    run: async (input) => {
      const time = nowIso();
      const id = newId();
      const tagText = JSON.stringify(input.tags ?? []);
      const ownerId = requireOwnerId(connector);
      await database.execute(
        'INSERT INTO snippets (id, title, description, folder_id, tags, status, is_favorite, is_shared, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [
          id,
          input.title ?? null,
          input.description ?? '',
          input.folder_id || null,
          tagText,
          input.status || 'active',
          0,
          0,
          time,
          time,
        ],
      );
      const fragment: NewFragmentRecord = {
        id: newId(),
        snippetId: id,
        title: defaultFragmentTitle,
        content: '',
        language: store.get(defaultLanguageAtom),
        orderIndex: 0,
        user_id: ownerId,
        updated_at: time,
        created_at: time,
      };
      await database.execute(
        'INSERT INTO fragments (id, snippet_id, title, content, language, order_index, user_id, updated_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [
          fragment.id,
          fragment.snippetId,
          fragment.title,
          fragment.content,
          fragment.language,
          fragment.orderIndex,
          fragment.user_id,
          fragment.updated_at,
          fragment.created_at,
        ],
      );
      return { ...input, id, fragments: [fragment] };
    },
    onSuccess: (result) => {
      invalidateLists();
      notify.success('Snippet created successfully');
      store.set(selectedSnippetIdAtom, result.id);
      store.set(selectedFragmentIdAtom, result.fragments[0].id);
    },
    onError: failWith('Failed to create snippet: '),
  });

  // A write of the open snippet survives a reload or a closed window the moment it starts.
  const journalOf =
    (table: JournaledTable, columns: readonly string[]) => (input: { id: string }) => {
      const userId = connector?.currentSession?.user?.id;
      const values = storedValues(columns, input);
      if (!userId || Object.keys(values).length === 0) return undefined;
      return notePendingEdit(userId, table, input.id, values);
    };

  const updateSnippet = useLibraryMutation<UpdateSnippetInput, UpdateSnippetInput>({
    journal: journalOf('snippets', SNIPPET_COLUMNS),
    run: async (input) => {
      const values = storedValues(SNIPPET_COLUMNS, input);
      const assignments = Object.keys(values).map((column) => `${column} = ?`);
      const parameters: unknown[] = Object.values(values);
      assignments.push('updated_at = ?');
      parameters.push(nowIso(), input.id);
      await database.execute(
        `UPDATE snippets SET ${assignments.join(', ')} WHERE id = ?`,
        parameters,
      );
      return input;
    },
    onSuccess: (input) => {
      invalidateLists();
      invalidateSnippet(input.id);
    },
    onError: failWith('Failed to update snippet: '),
  });

  const setStatus = (id: string, status: string) =>
    database.execute('UPDATE snippets SET status = ? WHERE id = ?', [status, id]);

  const moveToTrash = useLibraryMutation<string, string>({
    run: async (id) => {
      await setStatus(id, 'trash');
      return id;
    },
    onSuccess: (id) => {
      store.set(selectedSnippetIdAtom, null);
      invalidateLists();
      invalidateSnippet(id);
      notify.success('Snippet moved to trash');
    },
    onError: failWith('Failed to move snippet to trash: '),
  });

  const restoreFromTrash = useLibraryMutation<string, string>({
    run: async (id) => {
      await setStatus(id, 'active');
      return id;
    },
    onSuccess: (id) => {
      invalidateLists();
      invalidateSnippet(id);
      notify.success('Snippet restored from trash');
    },
    onError: failWith('Failed to restore snippet: '),
  });

  const deleteSnippet = useLibraryMutation<string, string>({
    run: async (id) => {
      await database.execute('DELETE FROM fragments WHERE snippet_id = ?', [id]);
      await database.execute('DELETE FROM snippets WHERE id = ?', [id]);
      return id;
    },
    onSuccess: (id) => {
      store.set(selectedSnippetIdAtom, null);
      invalidateLists();
      invalidateSnippet(id);
      notify.success('Snippet deleted permanently');
    },
    onError: failWith('Failed to delete snippet: '),
  });

  const toggleFavorite = useLibraryMutation<FavoriteInput, FavoriteInput>({
    run: async (input) => {
      await database.execute('UPDATE snippets SET is_favorite = ? WHERE id = ?', [
        input.isFavorite ? 1 : 0,
        input.id,
      ]);
      return input;
    },
    onSuccess: (input) => {
      invalidateLists();
      invalidateSnippet(input.id);
      notify.success('Favorite status updated');
    },
    onError: failWith('Failed to update favorite status: '),
  });

  const toggleSharing = useLibraryMutation<SharingInput, SharingInput>({
    run: async (input) => {
      // The backend decides first; the local flag changes only once the public page can serve it.
      await updateRemoteSnippet(input.id, { is_shared: input.isShared });
      await database.execute('UPDATE snippets SET is_shared = ? WHERE id = ?', [
        input.isShared ? 1 : 0,
        input.id,
      ]);
      return input;
    },
    onSuccess: (input) => {
      invalidateSnippet(input.id);
      notify.success(
        input.isShared ? 'Snippet is now publicly shared' : 'Snippet is no longer shared',
      );
    },
    onError: failWith('Failed to update sharing status: '),
  });

  const createFragment = useLibraryMutation<CreateFragmentInput, CreateFragmentResult>({
    run: async (input) => {
      const id = newId();
      const { max_order } = await database.get<{ max_order: number | null }>(
        'SELECT MAX(order_index) as max_order FROM fragments WHERE snippet_id = ?',
        [input.snippetId],
      );
      const ownerId = requireOwnerId(connector);
      const orderIndex = max_order === null || max_order === undefined ? 0 : max_order + 1;
      await database.execute(
        'INSERT INTO fragments (id, snippet_id, title, content, language, order_index, user_id) VALUES (?, ?, ?, ?, ?, ?, ?)',
        [
          id,
          input.snippetId,
          input.title,
          input.content ?? '',
          input.language || 'plaintext',
          orderIndex,
          ownerId,
        ],
      );
      return {
        id,
        snippetId: input.snippetId,
        title: input.title,
        content: input.content,
        language: input.language,
        orderIndex,
      };
    },
    onSuccess: (result) => {
      invalidateLists();
      invalidateSnippet(result.snippetId);
      store.set(selectedFragmentIdAtom, result.id);
    },
    onError: failWith('Failed to add fragment: '),
  });

  const updateFragment = useLibraryMutation<UpdateFragmentInput, UpdateFragmentInput>({
    journal: journalOf('fragments', FRAGMENT_COLUMNS),
    run: async (input) => {
      const values = storedValues(FRAGMENT_COLUMNS, input);
      const assignments = Object.keys(values).map((column) => `${column} = ?`);
      const parameters = Object.values(values);
      // With nothing to set the statement is invalid and the database refuses it.
      await database.execute(`UPDATE fragments SET ${assignments.join(', ')} WHERE id = ?`, [
        ...parameters,
        input.id,
      ]);
      return input;
    },
    onSuccess: (input) => {
      invalidateLists();
      invalidateSnippet(input.snippetId);
    },
    onError: failWith('Failed to update fragment: '),
  });

  const deleteFragment = useLibraryMutation<DeleteFragmentInput, { snippetId: string }>({
    run: async (input) => {
      await database.execute('DELETE FROM fragments WHERE id = ?', [input.id]);
      return { snippetId: input.snippetId };
    },
    onSuccess: (result) => {
      invalidateLists();
      invalidateSnippet(result.snippetId);
    },
    onError: failWith('Failed to delete fragment: '),
  });

  const updateFragmentsOrder = useLibraryMutation<FragmentsOrderInput, FragmentsOrderInput>({
    run: async (input) => {
      // Issued together; the write lock runs them in list order. One failure stops none of the others.
      const outcomes = await Promise.allSettled(
        input.fragmentIds.map((id, position) =>
          database.execute('UPDATE fragments SET order_index = ? WHERE id = ?', [position, id]),
        ),
      );
      const failure = outcomes.find((outcome) => outcome.status === 'rejected');
      if (failure) throw failure.reason;
      return input;
    },
    onSuccess: (input) => {
      invalidateLists();
      invalidateSnippet(input.snippetId);
      notify.success('Fragment order updated');
    },
    onError: failWith('Failed to update fragment order: '),
  });

  return {
    createSnippet,
    updateSnippet,
    moveToTrash,
    restoreFromTrash,
    deleteSnippet,
    toggleFavorite,
    toggleSharing,
    createFragment,
    updateFragment,
    deleteFragment,
    updateFragmentsOrder,
  };
}
