import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { selectedSnippetIdAtom } from './atoms';
import type { LibraryMutation } from './libraryMutation';
import {
  clearQueue,
  insertRow,
  openLibraryHarness,
  type LibraryHarness,
} from './testSupport/libraryHarness';
import { useSnippets } from './useSnippets';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

// A busy machine takes seconds for a write and its refresh; what is waited for is the fact.
const eventually = <T,>(check: () => T) => waitFor(check, { timeout: 30_000 });

type Outcome<R> = { result: R } | { error: unknown };

/** Starts a mutation the way screens do and waits for its per-call callback. */
function run<I, R>(
  mutation: LibraryMutation<I, R>,
  input: I,
  onSuccess?: (result: R) => void,
): Promise<Outcome<R>> {
  return new Promise((resolve) => {
    act(() => {
      mutation.mutate(input, {
        onSuccess: (result) => {
          onSuccess?.(result);
          resolve({ result });
        },
        onError: (error) => resolve({ error }),
      });
    });
  });
}

// What each write stores is tested on the writes themselves; here, what the hook adds: per-call
// callbacks after the write's own steps, and lists that follow.
describe('snippet and fragment mutations', () => {
  let h: LibraryHarness;
  let library: () => ReturnType<typeof useSnippets>;

  beforeEach(async () => {
    vi.mocked(notify.success).mockClear();
    h = await openLibraryHarness();
    await insertRow(h, 'snippets', { id: 's1', title: 'One', tags: '[]', status: 'active' });
    await insertRow(h, 'fragments', { id: 'f0', snippet_id: 's1', content: 'x', order_index: 0 });
    await insertRow(h, 'fragments', { id: 'f5', snippet_id: 's1', content: 'y', order_index: 5 });
    await clearQueue(h);
    const { result } = h.render(() => useSnippets());
    library = () => result.current;
    await eventually(() => expect(result.current.isLoading).toBe(false));
  });
  afterEach(async () => {
    await h.close();
  });

  it('tells the caller after its own steps, and the new snippet is listed', async () => {
    const seenAtCallback: unknown[] = [];
    const outcome = await run(library().createSnippet, { title: 'New Snippet' }, () => {
      seenAtCallback.push(
        vi.mocked(notify.success).mock.calls.at(-1)?.[0],
        h.store.get(selectedSnippetIdAtom),
      );
    });
    if (!('result' in outcome)) throw new Error('the snippet was not created');
    expect(seenAtCallback).toEqual(['Snippet created successfully', outcome.result.id]);
    await eventually(() =>
      expect(library().snippets.map((s) => s.id)).toContain(outcome.result.id),
    );
  });

  it('hands every overlapping call its own callback', async () => {
    const outcomes = await Promise.all([
      run(library().toggleFavorite, { id: 's1', isFavorite: true }),
      run(library().moveToTrash, 's1'),
      run(library().toggleFavorite, { id: 's1', isFavorite: false }),
    ]);
    expect(outcomes.every((outcome) => 'result' in outcome)).toBe(true);
    expect((await h.queue()).map((e) => e.data)).toEqual([
      { is_favorite: 1 },
      { status: 'trash' },
      { is_favorite: 0 },
    ]);
    await eventually(() => expect(library().snippets).toEqual([]));
  });

  it('lists a changed fragment, and a snippet whose last fragments are gone', async () => {
    await run(library().updateFragment, { id: 'f0', snippetId: 's1', content: 'new code' });
    await eventually(() => expect(library().snippets[0]!.fragments[0]!.content).toBe('new code'));
    await run(library().deleteFragment, { id: 'f0', snippetId: 's1' });
    await run(library().deleteFragment, { id: 'f5', snippetId: 's1' });
    await eventually(() =>
      expect(library().snippets.map((s) => [s.id, s.fragments])).toEqual([['s1', []]]),
    );
  });
});
