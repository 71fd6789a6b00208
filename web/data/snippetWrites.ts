import { notify } from '@/kit/notify';
import { requireOwnerId } from '@/store/ownerId';
import { defaultLanguageAtom } from './atoms';
import { FragmentWrites } from './fragmentWrites';
import { newId } from './newId';
import { JOURNALED_COLUMNS } from './pendingEdits';
import { nowIso } from './nowIso';
import { updateRemoteSnippet } from './remoteSnippets';
import type {
  CreateSnippetInput,
  CreateSnippetResult,
  FavoriteInput,
  NewFragmentRecord,
  SharingInput,
  UpdateSnippetInput,
} from './snippetWriteInputs';
import { storedValues } from './storedValues';

/** The title of a new snippet's first fragment. */
export const defaultFragmentTitle = 'New Fragment';

const SNIPPET_COLUMNS = JOURNALED_COLUMNS.snippets;

/**
 * The snippet and fragment writes of the library. Each write stores its change, then refreshes
 * the lists and the open snippet and moves the selection where it must; a failure shows its
 * notice and is thrown on to the caller.
 */
export class SnippetWrites extends FragmentWrites {
  /** Notes a snippet write as it starts; what it returns is called once the write is stored. */
  journalSnippet(input: UpdateSnippetInput): (() => void) | undefined {
    return this.journal('snippets', input);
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
}
