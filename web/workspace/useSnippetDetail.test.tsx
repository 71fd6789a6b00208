import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from '@/data/atoms';
import {
  clearQueue,
  insertRow,
  openLibraryHarness,
  type LibraryHarness,
} from '@/data/testSupport/libraryHarness';
import { useSnippetDetail } from './useSnippetDetail';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

// A busy machine takes seconds for a write and its refresh; what is waited for is the fact.
const eventually = <T,>(check: () => T) => waitFor(check, { timeout: 30_000 });

const TIME = '2025-01-01T00:00:00.000Z';

async function seedSnippet(
  harness: LibraryHarness,
  status = 'active',
  fragments = ['a', 'b', 'c'],
) {
  await insertRow(harness, 'snippets', {
    id: 's-1',
    title: 'Stored',
    description: null,
    context: null,
    tags: '[]',
    status,
    is_favorite: 0,
    created_at: TIME,
    updated_at: TIME,
  });
  for (const [position, id] of fragments.entries()) {
    await insertRow(harness, 'fragments', {
      id,
      snippet_id: 's-1',
      title: id.toUpperCase(),
      content: '',
      language: position === fragments.length - 1 ? 'rust' : 'go',
      order_index: position * 3,
    });
  }
  await clearQueue(harness);
}

// The handlers themselves are tested on the model; here, that records arriving through the live
// query reach it and the selection follows them.
describe('the detail view hook', () => {
  let harness: LibraryHarness;
  beforeEach(async () => {
    harness = await openLibraryHarness();
  });
  afterEach(async () => {
    await harness.close();
  });

  async function openDetail() {
    harness.store.set(selectedSnippetIdAtom, 's-1');
    const view = harness.render(() => useSnippetDetail());
    await eventually(() => expect(view.result.current.record).not.toBeNull());
    return view;
  }
  const stored = async () =>
    (await harness.db.database.getAll<Record<string, unknown>>('SELECT * FROM snippets'))[0]!;

  it('keeps the text being typed whatever arrives; an unedited field follows the stored one', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.setDescription('typed so f'));
    await harness.db.database.execute(
      "UPDATE snippets SET title = 'From elsewhere', description = 'Stale', updated_at = 'x'",
    );
    await eventually(() => expect(view.result.current.title).toBe('From elsewhere'));
    expect(view.result.current.description).toBe('typed so f');

    // A record whose fields stayed the same resets nothing either.
    act(() => view.result.current.setTitle('My tit'));
    await harness.db.database.execute("UPDATE snippets SET updated_at = 'y', is_favorite = 1");
    await eventually(() => expect(view.result.current.record!.isFavorite).toBe(true));
    expect(view.result.current.title).toBe('My tit');

    act(() => view.result.current.handleDescriptionBlur());
    await eventually(async () => expect((await stored()).description).toBe('typed so f'));
    expect((await stored()).title).toBe('From elsewhere');
    expect(view.result.current.title).toBe('My tit');
  });

  it('adds a fragment in the last fragment language, or the default language when none', async () => {
    await seedSnippet(harness);
    harness.store.set(defaultLanguageAtom, 'python');
    const view = await openDetail();
    act(() => view.result.current.handleAddFragment());
    await eventually(() => expect(view.result.current.record!.fragments).toHaveLength(4));
    const added = view.result.current.record!.fragments[3]!;
    expect(added).toMatchObject({ title: 'New Fragment', language: 'rust', orderIndex: 7 });
    expect(harness.store.get(selectedFragmentIdAtom)).toBe(added.id);
  });

  it('moves the selection to the first other fragment only when the open one is deleted', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.setActiveFragmentId('b'));
    act(() => view.result.current.handleDeleteFragment('c'));
    await eventually(() => expect(view.result.current.record!.fragments).toHaveLength(2));
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('b');
    act(() => view.result.current.handleDeleteFragment('b'));
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('a');
  });
});
