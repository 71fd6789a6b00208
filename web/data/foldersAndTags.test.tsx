import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import type { LibraryMutation } from './libraryMutation';
import {
  clearQueue,
  insertRow,
  openLibraryHarness,
  OWNER_ID,
  type LibraryHarness,
} from './testSupport/libraryHarness';
import { TAG_COLORS } from './tagColors';
import { useFolders } from './useFolders';
import { useSnippets } from './useSnippets';
import { useTags } from './useTags';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

type Outcome<R> = { result: R } | { error: unknown };

function run<I, R>(mutation: LibraryMutation<I, R>, input: I): Promise<Outcome<R>> {
  return new Promise((resolve) => {
    act(() =>
      mutation.mutate(input, {
        onSuccess: (result) => resolve({ result }),
        onError: (error) => resolve({ error }),
      }),
    );
  });
}

const OLD_TIME = '2025-01-01T00:00:00.000Z';

describe('folders and tags', () => {
  let h: LibraryHarness;
  beforeEach(async () => {
    vi.mocked(notify.success).mockClear();
    vi.mocked(notify.error).mockClear();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    h = await openLibraryHarness();
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    await h.close();
  });

  it.each<[string, () => { isLoading: boolean }]>([
    ['useFolders', () => useFolders()],
    ['useTags', () => useTags()],
  ])('%s gives the same object again while nothing in it changed', async (_, hook) => {
    await insertRow(h, 'folders', { id: 'f1', name: 'Work' });
    await insertRow(h, 'tags', { id: 't1', name: 'work' });
    const { result, rerender } = h.render(hook);
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    const first = result.current;
    rerender();
    expect(result.current).toBe(first);
  });

  describe('useFolders', () => {
    it.each([
      ['Alpha before alpha in the table', ['beta', 'Alpha', 'alpha'], ['Alpha', 'alpha', 'beta']],
      ['alpha before Alpha in the table', ['alpha', 'beta', 'Alpha'], ['alpha', 'Alpha', 'beta']],
      ['a folder without a name', ['b', null, 'A'], [null, 'A', 'b']],
    ])(
      'sorts by lower-cased name, keeping the table order of equals (%s)',
      async (_case, stored, listed) => {
        for (const [index, name] of stored.entries())
          await insertRow(h, 'folders', { id: `f${index}`, name });
        const { result } = h.render(() => useFolders());
        await waitFor(() => expect(result.current.folders.map((f) => f.name)).toEqual(listed));
      },
    );

    it('creates, renames and deletes a folder, leaving its snippets uncategorized', async () => {
      await insertRow(h, 'snippets', {
        id: 's1',
        title: 'in folder',
        status: 'trash',
        folder_id: 'gone',
        tags: '[]',
        updated_at: OLD_TIME,
      });
      const { result } = h.render(() => ({ folders: useFolders(), snippets: useSnippets() }));
      await waitFor(() => expect(result.current.folders.isLoading).toBe(false));

      const outcome = await run(result.current.folders.createFolder, { name: 'Work', icon: '💼' });
      const created = 'result' in outcome ? outcome.result : undefined;
      expect(created).toEqual({
        id: expect.any(String),
        name: 'Work',
        icon: '💼',
        parent_id: null,
        user_id: OWNER_ID,
        silent: undefined,
      });
      expect(notify.success).toHaveBeenLastCalledWith('Folder created successfully');
      await waitFor(() =>
        expect(result.current.folders.folders.map((f) => f.id)).toEqual([created!.id]),
      );

      await h.db.database.execute('UPDATE snippets SET folder_id = ? WHERE id = ?', [
        created!.id,
        's1',
      ]);
      await run(result.current.folders.updateFolder, { id: created!.id, name: 'Job' });
      expect(
        await h.db.database.get('SELECT name, icon, parent_id FROM folders WHERE id = ?', [
          created!.id,
        ]),
      ).toEqual({ name: 'Job', icon: null, parent_id: null });
      expect(
        await h.db.database.get('SELECT folder_id FROM snippets WHERE id = ?', ['s1']),
      ).toEqual({ folder_id: created!.id });
      expect(notify.success).toHaveBeenLastCalledWith('Folder updated successfully');

      await clearQueue(h);
      await run(result.current.folders.deleteFolder, created!.id);
      expect(
        await h.db.database.get('SELECT folder_id, updated_at FROM snippets WHERE id = ?', ['s1']),
      ).toEqual({ folder_id: null, updated_at: OLD_TIME });
      expect(await h.db.database.getAll('SELECT id FROM folders')).toEqual([]);
      expect((await h.queue()).map((e) => [e.op, e.type])).toEqual([
        ['PATCH', 'snippets'],
        ['DELETE', 'folders'],
      ]);
      expect(notify.success).toHaveBeenLastCalledWith('Folder deleted successfully');
      await waitFor(() => expect(result.current.folders.folders).toEqual([]));
    });

    it('leaves a folder of another owner alone, and needs an owner to write', async () => {
      await insertRow(h, 'folders', { id: 'theirs', name: 'Theirs', user_id: 'someone-else' });
      const { result } = h.render(() => useFolders());
      await waitFor(() => expect(result.current.folders).toHaveLength(1));
      expect(
        'result' in (await run(result.current.updateFolder, { id: 'theirs', name: 'Mine' })),
      ).toBe(true);
      expect(await h.db.database.get('SELECT name FROM folders WHERE id = ?', ['theirs'])).toEqual({
        name: 'Theirs',
      });

      h.signOut();
      await run(result.current.createFolder, { name: 'x' });
      await run(result.current.updateFolder, { id: 'theirs', name: 'y' });
      expect(vi.mocked(notify.error).mock.calls).toEqual([
        ['Failed to create folder: User ID not available'],
        ['Failed to update folder: User ID not available'],
      ]);
      expect(await h.db.database.getAll('SELECT id FROM folders')).toHaveLength(1);
    });

    it('creates silently when asked, still yielding the record', async () => {
      const { result } = h.render(() => useFolders());
      const outcome = await run(result.current.createFolder, { name: 'Quiet', silent: true });
      expect(outcome).toEqual({ result: expect.objectContaining({ name: 'Quiet', silent: true }) });
      expect(notify.success).not.toHaveBeenCalled();
    });
  });

  describe('useTags', () => {
    it.each([
      [
        ['beta', 'Alpha'],
        ['Alpha', 'beta'],
      ],
      [
        ['alpha', 'Beta'],
        ['Beta', 'alpha'],
      ],
    ])('orders %j byte-wise as %j', async (stored, listed) => {
      for (const [index, name] of stored.entries())
        await insertRow(h, 'tags', { id: `t${index}`, name });
      const { result } = h.render(() => useTags());
      await waitFor(() => expect(result.current.tags.map((t) => t.name)).toEqual(listed));
    });

    it('creates a tag with a palette colour when none is given', async () => {
      const { result } = h.render(() => useTags());
      await waitFor(() => expect(result.current.isLoading).toBe(false));
      const outcome = await run(result.current.createTag, { name: ' spaced ' });
      expect(outcome).toEqual({
        result: {
          id: expect.any(String),
          name: ' spaced ',
          color: expect.any(String),
          userId: OWNER_ID,
          silent: undefined,
        },
      });
      const created = (outcome as { result: { color: string } }).result;
      expect(TAG_COLORS.map((c) => c.value)).toContain(created.color);
      expect(notify.success).toHaveBeenCalledWith('Tag added successfully');
      expect(console.log).toHaveBeenCalledWith(
        'Tag added successfully:',
        (outcome as { result: unknown }).result,
      );

      await run(result.current.createTag, { name: 'coloured', color: 'bg-teal-200', silent: true });
      expect(
        await h.db.database.get('SELECT color, user_id FROM tags WHERE name = ?', ['coloured']),
      ).toEqual({ color: 'bg-teal-200', user_id: OWNER_ID });
      expect(notify.success).toHaveBeenCalledTimes(1);
    });

    it.each([
      [
        'a name that differs only in case',
        'Shell-Tips',
        'Failed to create tag: A tag with this name already exists',
      ],
      ['a blank name', '   ', 'Failed to create tag: Tag name cannot be empty'],
    ])('refuses %s and writes nothing', async (_case, name, notice) => {
      await insertRow(h, 'tags', { id: 't1', name: 'shell-tips', color: 'bg-blue-200' });
      await clearQueue(h);
      const { result } = h.render(() => useTags());
      await waitFor(() => expect(result.current.tags).toHaveLength(1));
      expect('error' in (await run(result.current.createTag, { name }))).toBe(true);
      expect(notify.error).toHaveBeenCalledWith(notice);
      expect(console.error).toHaveBeenCalledWith('Error creating tag:', expect.any(Error));
      expect(await h.queue()).toEqual([]);
      expect(await h.db.database.getAll('SELECT id FROM tags')).toHaveLength(1);
    });

    it('keeps a very long name whole', async () => {
      const { result } = h.render(() => useTags());
      const name = 'x'.repeat(10_000);
      await run(result.current.createTag, { name });
      expect(await h.db.database.get('SELECT length(name) AS n FROM tags')).toEqual({ n: 10_000 });
    });

    it('renames to other capitals of the same tag, but not onto another tag', async () => {
      await insertRow(h, 'tags', { id: 't1', name: 'shell', color: 'bg-blue-200' });
      await insertRow(h, 'tags', { id: 't2', name: 'sql', color: 'bg-teal-200' });
      const { result } = h.render(() => useTags());
      await waitFor(() => expect(result.current.tags).toHaveLength(2));

      await run(result.current.updateTag, { id: 't1', name: 'Shell', color: 'bg-pink-200' });
      expect(await h.db.database.get('SELECT name, color FROM tags WHERE id = ?', ['t1'])).toEqual({
        name: 'Shell',
        color: 'bg-pink-200',
      });
      expect(notify.success).toHaveBeenLastCalledWith('Tag updated successfully');

      await run(result.current.updateTag, { id: 't2', name: 'SHELL', color: 'bg-teal-200' });
      expect(notify.error).toHaveBeenCalledWith(
        'Failed to update tag: A tag with this name already exists',
      );
      expect(await h.db.database.get('SELECT name FROM tags WHERE id = ?', ['t2'])).toEqual({
        name: 'sql',
      });
    });

    it('deletes a tag after taking its id out of every snippet, doubled ids and trashed snippets too', async () => {
      const quoted = `o'neil "tag"`;
      await insertRow(h, 'tags', { id: quoted, name: 'quoted' });
      await insertRow(h, 'snippets', {
        id: 's1',
        status: 'active',
        tags: JSON.stringify(['k', quoted, 'm', quoted]),
        updated_at: OLD_TIME,
      });
      await insertRow(h, 'snippets', {
        id: 's2',
        status: 'trash',
        tags: JSON.stringify([quoted]),
        updated_at: OLD_TIME,
      });
      await insertRow(h, 'snippets', {
        id: 's3',
        status: 'active',
        tags: '["k"]',
        updated_at: OLD_TIME,
      });
      await insertRow(h, 'snippets', {
        id: 's4',
        status: 'active',
        tags: 'broken [',
        updated_at: OLD_TIME,
      });
      await clearQueue(h);
      const { result } = h.render(() => ({ tags: useTags(), snippets: useSnippets() }));
      await waitFor(() => expect(result.current.tags.tags).toHaveLength(1));

      // Live queries refresh their own key exactly; the mutation's invalidations are the others.
      const invalidate = vi.spyOn(h.queryClient, 'invalidateQueries');
      await run(result.current.tags.deleteTag, quoted);
      expect(
        await h.db.database.getAll('SELECT id, tags, updated_at FROM snippets ORDER BY id'),
      ).toEqual([
        { id: 's1', tags: '["k","m"]', updated_at: OLD_TIME },
        { id: 's2', tags: '[]', updated_at: OLD_TIME },
        { id: 's3', tags: '["k"]', updated_at: OLD_TIME },
        { id: 's4', tags: 'broken [', updated_at: OLD_TIME },
      ]);
      expect(await h.db.database.getAll('SELECT id FROM tags')).toEqual([]);
      const queue = await h.queue();
      expect(queue.map((e) => [e.op, e.type, e.id])).toEqual([
        ['PATCH', 'snippets', 's1'],
        ['PATCH', 'snippets', 's2'],
        ['DELETE', 'tags', quoted],
      ]);
      expect(new Set(queue.map((e) => e.txId)).size).toBe(3);
      expect(invalidate.mock.calls.filter((c) => !c[0]?.exact).map((c) => c[0]?.queryKey)).toEqual([
        ['tags'],
        ['snippets'],
      ]);
      expect(notify.success).toHaveBeenCalledWith('Tag deleted successfully');
    });

    it('keeps the tag when rewriting a snippet fails, and the snippets already rewritten stay so', async () => {
      await insertRow(h, 'tags', { id: 't1', name: 'gone' });
      await insertRow(h, 'snippets', { id: 's1', status: 'active', tags: '["t1"]' });
      await insertRow(h, 'snippets', { id: 's2', status: 'active', tags: '["t1"]' });
      const { result } = h.render(() => useTags());
      const execute = h.db.database.execute.bind(h.db.database);
      vi.spyOn(h.db.database, 'execute').mockImplementation(async (sql, parameters) => {
        if (parameters?.[1] === 's2') throw new Error('database is locked');
        return execute(sql, parameters);
      });
      await run(result.current.deleteTag, 't1');
      expect(notify.error).toHaveBeenCalledWith('Failed to delete tag: database is locked');
      expect(console.error).toHaveBeenCalledWith('Error deleting tag:', expect.any(Error));
      expect(await h.db.database.getAll('SELECT id, tags FROM snippets ORDER BY id')).toEqual([
        { id: 's1', tags: '[]' },
        { id: 's2', tags: '["t1"]' },
      ]);
      expect(await h.db.database.getAll('SELECT id FROM tags')).toEqual([{ id: 't1' }]);
    });

    it('reports a failure that is not an error object as unknown', async () => {
      const { result } = h.render(() => useTags());
      await waitFor(() => expect(result.current.isLoading).toBe(false));
      vi.spyOn(h.db.database, 'execute').mockRejectedValue('boom');
      await run(result.current.updateTag, { id: 'x', name: 'n', color: 'bg-blue-200' });
      expect(notify.error).toHaveBeenCalledWith('Failed to update tag: Unknown error');
    });
  });
});
