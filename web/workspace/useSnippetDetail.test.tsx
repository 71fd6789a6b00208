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

describe('the detail view handlers', () => {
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
    await waitFor(() => expect(view.result.current.record).not.toBeNull());
    return view;
  }
  const stored = async () =>
    (await harness.db.database.getAll<Record<string, unknown>>('SELECT * FROM snippets'))[0]!;

  it('writes only the committed field, and only when it changed', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.handleTitleBlur());
    act(() => view.result.current.handleDescriptionBlur());
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(await harness.queue()).toEqual([]);

    // Another tab changed the description meanwhile: renaming must not put the old one back.
    await harness.db.database.execute("UPDATE snippets SET description = 'Elsewhere'");
    await clearQueue(harness);
    act(() => view.result.current.setTitle('Renamed'));
    act(() => view.result.current.handleTitleBlur());
    await waitFor(async () => expect((await stored()).title).toBe('Renamed'));
    const [entry] = await harness.queue();
    expect(entry!.data).not.toHaveProperty('description');
    expect((await stored()).description).toBe('Elsewhere');
  });

  it('keeps the text being typed whatever arrives; an unedited field follows the stored one', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.setDescription('typed so f'));
    await harness.db.database.execute(
      "UPDATE snippets SET title = 'From elsewhere', description = 'Stale', updated_at = 'x'",
    );
    await waitFor(() => expect(view.result.current.title).toBe('From elsewhere'));
    expect(view.result.current.description).toBe('typed so f');

    // A record whose fields stayed the same resets nothing either.
    act(() => view.result.current.setTitle('My tit'));
    await harness.db.database.execute("UPDATE snippets SET updated_at = 'y', is_favorite = 1");
    await waitFor(() => expect(view.result.current.record!.isFavorite).toBe(true));
    expect(view.result.current.title).toBe('My tit');

    act(() => view.result.current.handleDescriptionBlur());
    await waitFor(async () => expect((await stored()).description).toBe('typed so f'));
    expect((await stored()).title).toBe('From elsewhere');
    expect(view.result.current.title).toBe('My tit');
  });

  it('writes a tag list with each id once', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    const tag = (id: string) => ({ id, name: id, color: null });
    act(() => view.result.current.onTagsChange([tag('x'), tag('y'), tag('x')]));
    await waitFor(async () => expect((await stored()).tags).toBe('["x","y"]'));
  });

  it('adds a fragment in the last fragment language, or the default language when none', async () => {
    await seedSnippet(harness);
    harness.store.set(defaultLanguageAtom, 'python');
    const view = await openDetail();
    act(() => view.result.current.handleAddFragment());
    await waitFor(() => expect(view.result.current.record!.fragments).toHaveLength(4));
    const added = view.result.current.record!.fragments[3]!;
    expect(added).toMatchObject({ title: 'New Fragment', language: 'rust', orderIndex: 7 });
    expect(harness.store.get(selectedFragmentIdAtom)).toBe(added.id);
  });

  it('first fragment of an empty snippet takes the default language', async () => {
    await seedSnippet(harness, 'active', []);
    harness.store.set(defaultLanguageAtom, 'python');
    const view = await openDetail();
    act(() => view.result.current.handleAddFragment());
    await waitFor(() => expect(view.result.current.record!.fragments).toHaveLength(1));
    expect(view.result.current.record!.fragments[0]!.language).toBe('python');
  });

  it('moves the selection to the first other fragment only when the open one is deleted', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.setActiveFragmentId('b'));
    act(() => view.result.current.handleDeleteFragment('c'));
    await waitFor(() => expect(view.result.current.record!.fragments).toHaveLength(2));
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('b');
    act(() => view.result.current.handleDeleteFragment('b'));
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('a');
  });

  it('writes no content while a tab title is being edited', async () => {
    await seedSnippet(harness);
    const view = await openDetail();
    act(() => view.result.current.setEditingTitleId('a'));
    act(() => view.result.current.handleUpdateFragmentContent('a', 'typed'));
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(await harness.queue()).toEqual([]);
  });

  it('changes nothing in the trash, metadata included; the confirmation deletes for good', async () => {
    await seedSnippet(harness, 'trash');
    const view = await openDetail();
    expect(view.result.current.readOnly).toBe(true);
    act(() => {
      view.result.current.setTitle('x');
      view.result.current.handleTitleBlur();
      view.result.current.onToggleFavorite();
      view.result.current.handleAddFragment();
      view.result.current.handleUpdateFragmentContent('a', 'typed');
    });
    await act(() =>
      expect(view.result.current.handleUpdatedMetadata({ title: 'AI' })).rejects.toThrow(),
    );
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(await harness.queue()).toEqual([]);
    act(() => view.result.current.confirmDelete());
    expect(harness.store.get(selectedSnippetIdAtom)).toBeNull();
    await waitFor(async () =>
      expect(await harness.db.database.getAll('SELECT id FROM snippets')).toEqual([]),
    );
  });

  it('compares metadata with the fragments as stored, even before the record caught up', async () => {
    await seedSnippet(harness, 'active', ['a', 'b']);
    const view = await openDetail();
    const fragments = () =>
      harness.db.database.getAll<Record<string, unknown>>(
        'SELECT id, title, language FROM fragments ORDER BY order_index',
      );
    // A write the record on screen has not seen yet, as right after an AI result.
    await harness.db.database.execute("UPDATE fragments SET title = 'AI', language = 'sql'");
    await act(() =>
      view.result.current.handleUpdatedMetadata({
        fragmentTitles: { a: 'A', b: 'B' },
        fragmentLanguages: { a: 'go', b: 'rust' },
      }),
    );
    await waitFor(async () =>
      expect(await fragments()).toEqual([
        { id: 'a', title: 'A', language: 'go' },
        { id: 'b', title: 'B', language: 'rust' },
      ]),
    );
  });
});
