import { notify } from '@/kit/notify';
import { requireOwnerId } from '@/store/ownerId';
import { LibraryWriteSteps } from './libraryWriteSteps';
import { newId } from './newId';
import { JOURNALED_COLUMNS } from './pendingEdits';
import type {
  CreateFragmentInput,
  CreateFragmentResult,
  DeleteFragmentInput,
  FragmentsOrderInput,
  UpdateFragmentInput,
} from './snippetWriteInputs';
import { storedValues } from './storedValues';

const FRAGMENT_COLUMNS = JOURNALED_COLUMNS.fragments;

/** The fragment writes of the library; `SnippetWrites` adds the snippet's own. */
export class FragmentWrites extends LibraryWriteSteps {
  /** Notes a fragment write as it starts; what it returns is called once the write is stored. */
  journalFragment(input: UpdateFragmentInput): (() => void) | undefined {
    return this.journal('fragments', input);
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
      // A keystroke's write: the keystroke is painted first (its journal note is already taken).
      input.content !== undefined,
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
