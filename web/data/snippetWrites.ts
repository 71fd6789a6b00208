import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { QueryClient } from '@tanstack/react-query';
import type { createStore } from 'jotai';
import { notify } from '@/kit/notify';
import type { BackendConnector } from '@/store/BackendConnector';
import { requireOwnerId } from '@/store/ownerId';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from './atoms';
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

export interface SnippetWritesContext {
  database: AbstractPowerSyncDatabase;
  connector: BackendConnector | null;
  queryClient: QueryClient;
  store: ReturnType<typeof createStore>;
}

/**
 * The snippet and fragment writes of the library. Each write stores its change, then refreshes
 * the lists and the open snippet and moves the selection where it must; a failure shows its
 * notice and is thrown on to the caller.
 */
export class SnippetWrites {
  constructor(private readonly context: SnippetWritesContext) {}

  private get database() {
    return this.context.database;
  }

  private invalidateLists(): void {
    void this.context.queryClient.invalidateQueries({ queryKey: snippetQueryKeys.all });
  }

  private invalidateSnippet(id: string): void {
    void this.context.queryClient.invalidateQueries({ queryKey: snippetQueryKeys.one(id) });
  }

  private selectSnippet(id: string | null): void {
    this.context.store.set(selectedSnippetIdAtom, id);
  }

  private selectFragment(id: string | null): void {
    this.context.store.set(selectedFragmentIdAtom, id);
  }

  private async write<TResult>(
    failurePrefix: string,
    run: () => Promise<TResult>,
    stored: (result: TResult) => void,
  ): Promise<TResult> {
    let result: TResult;
    try {
      result = await run();
    } catch (error) {
      notifyFailure(failurePrefix, error);
      throw error;
    }
    stored(result);
    return result;
  }

  // A write of the open snippet survives a reload or a closed window the moment it starts.
  private journal(table: JournaledTable, input: { id: string }): (() => void) | undefined {
    const userId = this.context.connector?.currentSession?.user?.id;
    const values = storedValues(JOURNALED_COLUMNS[table], input);
    if (!userId || Object.keys(values).length === 0) return undefined;
    return notePendingEdit(userId, table, input.id, values);
  }

  /** Notes a snippet write as it starts; what it returns is called once the write is stored. */
  journalSnippet(input: UpdateSnippetInput): (() => void) | undefined {
    return this.journal('snippets', input);
  }

  /** Notes a fragment write as it starts; what it returns is called once the write is stored. */
  journalFragment(input: UpdateFragmentInput): (() => void) | undefined {
    return this.journal('fragments', input);
  }

  createSnippet(input: CreateSnippetInput): Promise<CreateSnippetResult> {
    return this.write(
      'Failed to create snippet: ',
      async () => {
        const time = nowIso();
        const id = newId();
        const tagText = JSON.stringify(input.tags ?? []);
        const ownerId = requireOwnerId(this.context.connector);
        await this.database.execute(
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
          language: this.context.store.get(defaultLanguageAtom),
          orderIndex: 0,
          user_id: ownerId,
          updated_at: time,
          created_at: time,
        };
        await this.database.execute(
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
        const result: CreateSnippetResult = { ...input, id, fragments: [fragment] };
        return result;
      },
      (result) => {
        this.invalidateLists();
        notify.success('Snippet created successfully');
        this.selectSnippet(result.id);
        this.selectFragment(result.fragments[0].id);
      },
    );
  }

  updateSnippet(input: UpdateSnippetInput): Promise<UpdateSnippetInput> {
    return this.write(
      'Failed to update snippet: ',
      async () => {
        const values = storedValues(SNIPPET_COLUMNS, input);
        const assignments = Object.keys(values).map((column) => `${column} = ?`);
        const parameters: unknown[] = Object.values(values);
        assignments.push('updated_at = ?');
        parameters.push(nowIso(), input.id);
        await this.database.execute(
          `UPDATE snippets SET ${assignments.join(', ')} WHERE id = ?`,
          parameters,
        );
        return input;
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(input.id);
      },
    );
  }

  private setStatus(id: string, status: string) {
    return this.database.execute('UPDATE snippets SET status = ? WHERE id = ?', [status, id]);
  }

  moveToTrash(id: string): Promise<string> {
    return this.write(
      'Failed to move snippet to trash: ',
      async () => {
        await this.setStatus(id, 'trash');
        return id;
      },
      () => {
        this.selectSnippet(null);
        this.invalidateLists();
        this.invalidateSnippet(id);
        notify.success('Snippet moved to trash');
      },
    );
  }

  restoreFromTrash(id: string): Promise<string> {
    return this.write(
      'Failed to restore snippet: ',
      async () => {
        await this.setStatus(id, 'active');
        return id;
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(id);
        notify.success('Snippet restored from trash');
      },
    );
  }

  deleteSnippet(id: string): Promise<string> {
    return this.write(
      'Failed to delete snippet: ',
      async () => {
        await this.database.execute('DELETE FROM fragments WHERE snippet_id = ?', [id]);
        await this.database.execute('DELETE FROM snippets WHERE id = ?', [id]);
        return id;
      },
      () => {
        this.selectSnippet(null);
        this.invalidateLists();
        this.invalidateSnippet(id);
        notify.success('Snippet deleted permanently');
      },
    );
  }

  toggleFavorite(input: FavoriteInput): Promise<FavoriteInput> {
    return this.write(
      'Failed to update favorite status: ',
      async () => {
        await this.database.execute('UPDATE snippets SET is_favorite = ? WHERE id = ?', [
          input.isFavorite ? 1 : 0,
          input.id,
        ]);
        return input;
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(input.id);
        notify.success('Favorite status updated');
      },
    );
  }

  toggleSharing(input: SharingInput): Promise<SharingInput> {
    return this.write(
      'Failed to update sharing status: ',
      async () => {
        // The backend decides first; the local flag changes only once the public page can serve it.
        await updateRemoteSnippet(input.id, { is_shared: input.isShared });
        await this.database.execute('UPDATE snippets SET is_shared = ? WHERE id = ?', [
          input.isShared ? 1 : 0,
          input.id,
        ]);
        return input;
      },
      () => {
        this.invalidateSnippet(input.id);
        notify.success(
          input.isShared ? 'Snippet is now publicly shared' : 'Snippet is no longer shared',
        );
      },
    );
  }

  createFragment(input: CreateFragmentInput): Promise<CreateFragmentResult> {
    return this.write(
      'Failed to add fragment: ',
      async () => {
        const id = newId();
        const { max_order } = await this.database.get<{ max_order: number | null }>(
          'SELECT MAX(order_index) as max_order FROM fragments WHERE snippet_id = ?',
          [input.snippetId],
        );
        const ownerId = requireOwnerId(this.context.connector);
        const orderIndex = max_order === null || max_order === undefined ? 0 : max_order + 1;
        await this.database.execute(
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
      (result) => {
        this.invalidateLists();
        this.invalidateSnippet(result.snippetId);
        this.selectFragment(result.id);
      },
    );
  }

  updateFragment(input: UpdateFragmentInput): Promise<UpdateFragmentInput> {
    return this.write(
      'Failed to update fragment: ',
      async () => {
        const values = storedValues(FRAGMENT_COLUMNS, input);
        const assignments = Object.keys(values).map((column) => `${column} = ?`);
        const parameters = Object.values(values);
        // With nothing to set the statement is invalid and the database refuses it.
        await this.database.execute(`UPDATE fragments SET ${assignments.join(', ')} WHERE id = ?`, [
          ...parameters,
          input.id,
        ]);
        return input;
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(input.snippetId);
      },
    );
  }

  deleteFragment(input: DeleteFragmentInput): Promise<{ snippetId: string }> {
    return this.write(
      'Failed to delete fragment: ',
      async () => {
        await this.database.execute('DELETE FROM fragments WHERE id = ?', [input.id]);
        return { snippetId: input.snippetId };
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(input.snippetId);
      },
    );
  }

  updateFragmentsOrder(input: FragmentsOrderInput): Promise<FragmentsOrderInput> {
    return this.write(
      'Failed to update fragment order: ',
      async () => {
        // Issued together; the write lock runs them in list order. One failure stops none of the others.
        const outcomes = await Promise.allSettled(
          input.fragmentIds.map((id, position) =>
            this.database.execute('UPDATE fragments SET order_index = ? WHERE id = ?', [
              position,
              id,
            ]),
          ),
        );
        const failure = outcomes.find((outcome) => outcome.status === 'rejected');
        if (failure) throw failure.reason;
        return input;
      },
      () => {
        this.invalidateLists();
        this.invalidateSnippet(input.snippetId);
        notify.success('Fragment order updated');
      },
    );
  }
}
