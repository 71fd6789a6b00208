import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from '@/data/atoms';
import type { MutationCallbacks } from '@/data/libraryMutation';
import {
  clearQueue,
  insertRow,
  openLibraryHarness,
  type LibraryHarness,
} from '@/data/testSupport/libraryHarness';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { readStoredFragments } from '@/data/storedFragments';
import { SnippetWrites } from '@/data/snippetWrites';
import { SnippetDetailModel, type DetailWrites } from './snippetDetailModel';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

const TIME = '2025-01-01T00:00:00.000Z';

// A busy machine takes seconds for a write; what is waited for is the stored row.
const eventually = (check: () => Promise<void> | void) => vi.waitFor(check, { timeout: 30_000 });

/** The writes as a screen starts them: at once, each with its own callbacks. */
function detailWrites(writes: SnippetWrites): DetailWrites {
  const start = <I, R>(write: (input: I) => Promise<R>) => ({
    mutateAsync: write,
    mutate: (input: I, callbacks?: MutationCallbacks<R>) =>
      void write(input).then(callbacks?.onSuccess, (error: unknown) => callbacks?.onError?.(error)),
  });
  return {
    createSnippet: start((input) => writes.createSnippet(input)),
    updateSnippet: start((input) => writes.updateSnippet(input)),
    moveToTrash: start((id) => writes.moveToTrash(id)),
    restoreFromTrash: start((id) => writes.restoreFromTrash(id)),
    deleteSnippet: start((id) => writes.deleteSnippet(id)),
    toggleFavorite: start((input) => writes.toggleFavorite(input)),
    toggleSharing: start((input) => writes.toggleSharing(input)),
    createFragment: start((input) => writes.createFragment(input)),
    updateFragment: start((input) => writes.updateFragment(input)),
    deleteFragment: start((input) => writes.deleteFragment(input)),
    updateFragmentsOrder: start((input) => writes.updateFragmentsOrder(input)),
  };
}

const fragment = (id: string, position: number, language: string): Fragment => ({
  id,
  snippetId: 's-1',
  title: id.toUpperCase(),
  content: '',
  language,
  orderIndex: position * 3,
  createdAt: null,
  updatedAt: null,
});

/** The record as the screen would read it, and its rows stored. */
async function seedSnippet(
  harness: LibraryHarness,
  status = 'active',
  fragmentIds = ['a', 'b', 'c'],
): Promise<Snippet> {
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
  const fragments = fragmentIds.map((id, position) =>
    fragment(id, position, position === fragmentIds.length - 1 ? 'rust' : 'go'),
  );
  for (const f of fragments) {
    await insertRow(harness, 'fragments', {
      id: f.id,
      snippet_id: 's-1',
      title: f.title,
      content: '',
      language: f.language,
      order_index: f.orderIndex,
    });
  }
  await clearQueue(harness);
  return {
    id: 's-1',
    title: 'Stored',
    description: null,
    fragments,
    tags: [],
    folderId: null,
    isFavorite: false,
    isShared: false,
    status,
    context: null,
    createdAt: TIME,
    updatedAt: TIME,
  };
}

describe('the detail view model', () => {
  let harness: LibraryHarness;
  let model: SnippetDetailModel;
  beforeEach(async () => {
    harness = await openLibraryHarness();
    const writes = new SnippetWrites({
      database: harness.db.database,
      connector: harness.connector,
      queryClient: harness.queryClient,
      store: harness.store,
    });
    model = new SnippetDetailModel(harness.store);
    model.connect({
      writes: detailWrites(writes),
      folders: [],
      tags: [],
      createFolder: () => Promise.reject(new Error('no folders here')),
      createTag: () => Promise.reject(new Error('no tags here')),
      readStoredFragments: (id) => readStoredFragments(harness.db.database, id),
    });
  });
  afterEach(async () => {
    await harness.close();
  });

  async function open(record: Snippet) {
    harness.store.set(selectedSnippetIdAtom, record.id);
    model.follow(record);
    model.placeSelection(record);
  }
  const stored = async () =>
    (await harness.db.database.getAll<Record<string, unknown>>('SELECT * FROM snippets'))[0]!;
  const fragmentRows = () =>
    harness.db.database.getAll<Record<string, unknown>>(
      'SELECT id, title, language, order_index, content FROM fragments ORDER BY order_index',
    );

  it('writes only the committed field, and only when it changed', async () => {
    const record = await seedSnippet(harness);
    await open(record);
    model.handleTitleBlur();
    model.handleDescriptionBlur();

    // Another tab changed the description meanwhile: renaming must not put the old one back.
    await harness.db.database.execute("UPDATE snippets SET description = 'Elsewhere'");
    await clearQueue(harness);
    model.setTitle('Renamed');
    model.handleTitleBlur();
    await eventually(async () => expect((await stored()).title).toBe('Renamed'));
    // The rename is the only write: the blurs of unedited fields wrote nothing before it.
    const queue = await harness.queue();
    expect(queue).toHaveLength(1);
    expect(queue[0]!.data).not.toHaveProperty('description');
    expect((await stored()).description).toBe('Elsewhere');
  });

  it('keeps the text being typed whatever arrives; an unedited field follows the stored one', async () => {
    const record = await seedSnippet(harness);
    await open(record);
    const told = vi.fn();
    model.subscribe(told);
    model.setDescription('typed so f');
    expect(told).toHaveBeenCalledTimes(1);
    model.follow({ ...record, title: 'From elsewhere', description: 'Stale', updatedAt: 'x' });
    expect(model.snapshot()).toMatchObject({ title: 'From elsewhere', description: 'typed so f' });

    // A record whose fields stayed the same resets nothing either.
    model.setTitle('My tit');
    model.follow({ ...record, title: 'From elsewhere', updatedAt: 'y', isFavorite: true });
    expect(model.snapshot().title).toBe('My tit');

    model.handleDescriptionBlur();
    await eventually(async () => expect((await stored()).description).toBe('typed so f'));
    expect((await stored()).title).toBe('Stored');
    expect(model.snapshot().title).toBe('My tit');
    // Another snippet opens with its own stored text.
    model.follow({ ...record, id: 's-2', title: 'Second', description: null });
    expect(model.snapshot()).toMatchObject({ title: 'Second', description: '' });
  });

  it('writes a tag list with each id once', async () => {
    await open(await seedSnippet(harness));
    const tag = (id: string) => ({ id, name: id, color: null });
    model.onTagsChange([tag('x'), tag('y'), tag('x')]);
    await eventually(async () => expect((await stored()).tags).toBe('["x","y"]'));
  });

  it.each([
    ['the last fragment language', ['a', 'b', 'c'], 'rust', 7],
    ['the default language when there is none', [], 'python', 0],
  ])('adds a fragment in %s', async (_case, fragmentIds, language, orderIndex) => {
    harness.store.set(defaultLanguageAtom, 'python');
    await open(await seedSnippet(harness, 'active', fragmentIds));
    model.handleAddFragment();
    await eventually(async () => expect(await fragmentRows()).toHaveLength(fragmentIds.length + 1));
    const added = (await fragmentRows()).at(-1)!;
    expect(added).toMatchObject({ title: 'New Fragment', language, order_index: orderIndex });
    // The new fragment is selected once its write has finished, which may be after the row is
    // readable.
    await eventually(() => expect(harness.store.get(selectedFragmentIdAtom)).toBe(added.id));
  });

  it('keeps the selection on an arriving fragment, else falls to the first', async () => {
    const record = await seedSnippet(harness);
    harness.store.set(selectedFragmentIdAtom, 'b');
    await open(record);
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('b');
    model.placeSelection({ ...record, fragments: record.fragments.filter((f) => f.id !== 'b') });
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('a');
  });

  it('moves the selection to the first other fragment only when the open one is deleted', async () => {
    await open(await seedSnippet(harness));
    harness.store.set(selectedFragmentIdAtom, 'b');
    model.handleDeleteFragment('c');
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('b');
    model.handleDeleteFragment('b');
    expect(harness.store.get(selectedFragmentIdAtom)).toBe('a');
    await eventually(async () => expect(await fragmentRows()).toHaveLength(1));
  });

  it('writes no content while a tab title is being edited', async () => {
    await open(await seedSnippet(harness));
    model.setEditingTitleId('a');
    model.handleUpdateFragmentContent('a', 'typed');
    model.handleUpdateFragmentTitle('a', 'Renamed');
    model.handleUpdateFragmentContent('a', 'after');
    await eventually(async () => expect((await fragmentRows())[0]!.content).toBe('after'));
    expect((await harness.queue()).map((entry) => entry.data)).toEqual([
      { title: 'Renamed' },
      { content: 'after' },
    ]);
  });

  it('changes nothing in the trash, metadata included; the confirmation deletes for good', async () => {
    await open(await seedSnippet(harness, 'trash'));
    model.setTitle('x');
    model.handleTitleBlur();
    model.onToggleFavorite();
    model.handleAddFragment();
    model.handleUpdateFragmentContent('a', 'typed');
    await expect(model.handleUpdatedMetadata({ title: 'AI' })).rejects.toThrow();
    model.confirmDelete();
    expect(harness.store.get(selectedSnippetIdAtom)).toBeNull();
    await eventually(async () =>
      expect(await harness.db.database.getAll('SELECT id FROM snippets')).toEqual([]),
    );
    // The deletion is all that was written.
    expect((await harness.queue()).map((entry) => [entry.op, entry.type])).toEqual([
      ['DELETE', 'fragments'],
      ['DELETE', 'fragments'],
      ['DELETE', 'fragments'],
      ['DELETE', 'snippets'],
    ]);
  });

  it('compares metadata with the fragments as stored, even before the record caught up', async () => {
    await open(await seedSnippet(harness, 'active', ['a', 'b']));
    // A write the record on screen has not seen yet, as right after an AI result.
    await harness.db.database.execute("UPDATE fragments SET title = 'AI', language = 'sql'");
    await model.handleUpdatedMetadata({
      fragmentTitles: { a: 'A', b: 'B' },
      fragmentLanguages: { a: 'go', b: 'rust' },
    });
    expect(
      (await fragmentRows()).map(({ id, title, language }) => ({ id, title, language })),
    ).toEqual([
      { id: 'a', title: 'A', language: 'go' },
      { id: 'b', title: 'B', language: 'rust' },
    ]);
  });
});
