import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { defaultLanguageAtom, selectedFragmentIdAtom, selectedSnippetIdAtom } from './atoms';
import { OWNER_ID, type LibraryHarness } from './testSupport/libraryHarness';
import {
  ISO_UTC_MS,
  OLD_TIME,
  openWritesLibrary,
  resultOf,
  settle,
  storedFragments,
  storedSnippet,
  writesContext,
} from './testSupport/writesLibrary';
import { updateRemoteSnippet } from './remoteSnippets';
import { SnippetWrites } from './snippetWrites';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.mock('./remoteSnippets', () => ({ updateRemoteSnippet: vi.fn() }));

describe('snippet writes', () => {
  let h: LibraryHarness;
  let writes: SnippetWrites;
  const snippetRow = (id: string) => storedSnippet(h, id);
  const fragmentRows = (snippetId: string) => storedFragments(h, snippetId);

  beforeEach(async () => {
    h = await openWritesLibrary();
    writes = new SnippetWrites(writesContext(h));
  });
  afterEach(async () => {
    await h.close();
  });

  describe('createSnippet', () => {
    it('writes the snippet and its first fragment as two uploads, opens both and announces it', async () => {
      h.store.set(defaultLanguageAtom, 'python');
      const input = { title: 'New Snippet', description: '', tags: [], status: 'active' };
      const created = resultOf(await settle(writes.createSnippet(input)));

      expect(created).toMatchObject({ ...input, id: expect.any(String) });
      const [fragment] = created.fragments;
      expect(fragment).toEqual({
        id: expect.any(String),
        snippetId: created.id,
        title: 'New Fragment',
        content: '',
        language: 'python',
        orderIndex: 0,
        user_id: OWNER_ID,
        updated_at: expect.stringMatching(ISO_UTC_MS),
        created_at: fragment.updated_at,
      });
      expect(await snippetRow(created.id)).toEqual({
        id: created.id,
        title: 'New Snippet',
        description: '',
        folder_id: null,
        tags: '[]',
        status: 'active',
        context: null,
        is_favorite: 0,
        is_shared: 0,
        created_at: fragment.created_at,
        updated_at: fragment.created_at,
        user_id: null,
      });
      expect(await fragmentRows(created.id)).toEqual([
        expect.objectContaining({
          id: fragment.id,
          title: 'New Fragment',
          content: '',
          language: 'python',
          order_index: 0,
          user_id: OWNER_ID,
        }),
      ]);

      const queue = await h.queue();
      expect(queue.map((e) => [e.op, e.type, e.id])).toEqual([
        ['PUT', 'snippets', created.id],
        ['PUT', 'fragments', fragment.id],
      ]);
      expect(queue[0]!.txId).not.toBe(queue[1]!.txId);
      expect(queue[0]!.data).not.toHaveProperty('user_id');

      expect(notify.success).toHaveBeenCalledWith('Snippet created successfully');
      expect(h.store.get(selectedSnippetIdAtom)).toBe(created.id);
      expect(h.store.get(selectedFragmentIdAtom)).toBe(fragment.id);
    });

    it('takes defaults for an empty input', async () => {
      const created = resultOf(await settle(writes.createSnippet({ folder_id: '', status: '' })));
      expect(await snippetRow(created.id)).toMatchObject({
        title: null,
        description: '',
        folder_id: null,
        tags: '[]',
        status: 'active',
      });
      expect(created.fragments[0].language).toBe('plaintext');
    });

    it('writes nothing without a signed-in owner', async () => {
      h.signOut();
      const outcome = await settle(writes.createSnippet({ title: 'x' }));
      expect(outcome).toEqual({ error: new Error('User ID not available') });
      expect(notify.error).toHaveBeenCalledWith('Failed to create snippet: User ID not available');
      expect(await h.queue()).toEqual([]);
      expect(await h.db.database.getAll('SELECT id FROM snippets')).toHaveLength(1);
      expect(h.store.get(selectedSnippetIdAtom)).toBeNull();
    });

    it('keeps the snippet when its first fragment fails to be written', async () => {
      const execute = h.db.database.execute.bind(h.db.database);
      vi.spyOn(h.db.database, 'execute').mockImplementation(async (sql, parameters) => {
        if (sql.startsWith('INSERT INTO fragments')) throw new Error('database or disk is full');
        return execute(sql, parameters);
      });
      const outcome = await settle(writes.createSnippet({ title: 'Half' }));
      expect('error' in outcome).toBe(true);
      expect(notify.error).toHaveBeenCalledWith(
        'Failed to create snippet: database or disk is full',
      );
      const rows = await h.db.database.getAll<{ id: string; title: string }>(
        'SELECT id, title FROM snippets WHERE title = ?',
        ['Half'],
      );
      expect(rows).toHaveLength(1);
      expect(await fragmentRows(rows[0]!.id)).toEqual([]);
      expect((await h.queue()).map((e) => e.type)).toEqual(['snippets']);
      expect(notify.success).not.toHaveBeenCalled();
    });
  });

  describe('updateSnippet', () => {
    it.each([
      [
        { context: 'more' },
        'UPDATE snippets SET context = ?, updated_at = ? WHERE id = ?',
        { context: 'more' },
      ],
      [{ tags: [] }, 'UPDATE snippets SET tags = ?, updated_at = ? WHERE id = ?', { tags: '[]' }],
      [
        { folder_id: null },
        'UPDATE snippets SET folder_id = ?, updated_at = ? WHERE id = ?',
        { folder_id: null },
      ],
      [{}, 'UPDATE snippets SET updated_at = ? WHERE id = ?', {}],
      [
        {
          context: null,
          status: 'trash',
          tags: ['a', 'b'],
          folder_id: 'f',
          description: null,
          title: 'T',
        },
        'UPDATE snippets SET title = ?, description = ?, folder_id = ?, tags = ?, status = ?, context = ?, updated_at = ? WHERE id = ?',
        {
          title: 'T',
          description: null,
          folder_id: 'f',
          tags: '["a","b"]',
          status: 'trash',
          context: null,
        },
      ],
    ])('%j writes only the given columns and renews updated_at', async (fields, sql, stored) => {
      const execute = vi.spyOn(h.db.database, 'execute');
      // Live queries refresh their own key exactly; the mutation's invalidations are the others.
      const invalidate = vi.spyOn(h.queryClient, 'invalidateQueries');
      const input = { id: 's1', ...fields };
      expect(resultOf(await settle(writes.updateSnippet(input)))).toEqual(input);

      expect(execute.mock.calls[0]![0]).toBe(sql);
      const row = await snippetRow('s1');
      expect(row).toMatchObject(stored);
      expect(row!.updated_at).toMatch(ISO_UTC_MS);
      expect(row!.updated_at! > OLD_TIME).toBe(true);
      const queue = await h.queue();
      expect(queue).toHaveLength(1);
      expect(queue[0]).toMatchObject({ op: 'PATCH', type: 'snippets', id: 's1' });
      // The upload carries the changed columns only (a NULL written over NULL is no change).
      const uploaded = Object.keys(queue[0]!.data ?? {});
      expect(uploaded).toContain('updated_at');
      expect([...Object.keys(stored), 'updated_at']).toEqual(expect.arrayContaining(uploaded));
      expect(invalidate.mock.calls.filter((c) => !c[0]?.exact).map((c) => c[0]?.queryKey)).toEqual([
        ['snippets'],
        ['snippet', 's1'],
      ]);
      expect(notify.success).not.toHaveBeenCalled();
    });
  });

  describe('trash, restore, delete and favourites', () => {
    it('moves to the trash, closing whichever snippet is open, without reordering', async () => {
      h.store.set(selectedSnippetIdAtom, 'another');
      await settle(writes.moveToTrash('s1'));
      expect(await snippetRow('s1')).toMatchObject({ status: 'trash', updated_at: OLD_TIME });
      expect(h.store.get(selectedSnippetIdAtom)).toBeNull();
      expect(notify.success).toHaveBeenCalledWith('Snippet moved to trash');

      h.store.set(selectedSnippetIdAtom, 's1');
      await settle(writes.restoreFromTrash('s1'));
      expect(await snippetRow('s1')).toMatchObject({ status: 'active', updated_at: OLD_TIME });
      expect(h.store.get(selectedSnippetIdAtom)).toBe('s1');
      expect(notify.success).toHaveBeenLastCalledWith('Snippet restored from trash');
      expect((await h.queue()).map((e) => [e.op, e.data])).toEqual([
        ['PATCH', { status: 'trash' }],
        ['PATCH', { status: 'active' }],
      ]);
    });

    it('deletes the fragments first, then the snippet, as two uploads', async () => {
      h.store.set(selectedSnippetIdAtom, 's1');
      await settle(writes.deleteSnippet('s1'));
      expect(await snippetRow('s1')).toBeNull();
      expect(await fragmentRows('s1')).toEqual([]);
      const queue = await h.queue();
      expect(queue.map((e) => [e.op, e.type, e.id])).toEqual([
        ['DELETE', 'fragments', 'f0'],
        ['DELETE', 'fragments', 'f5'],
        ['DELETE', 'snippets', 's1'],
      ]);
      expect(queue[0]!.txId).toBe(queue[1]!.txId);
      expect(queue[2]!.txId).not.toBe(queue[0]!.txId);
      expect(h.store.get(selectedSnippetIdAtom)).toBeNull();
      expect(notify.success).toHaveBeenCalledWith('Snippet deleted permanently');
    });

    it('leaves the fragments deleted when deleting the snippet itself fails', async () => {
      const execute = h.db.database.execute.bind(h.db.database);
      vi.spyOn(h.db.database, 'execute').mockImplementation(async (sql, parameters) => {
        if (sql.startsWith('DELETE FROM snippets')) throw new Error('database is locked');
        return execute(sql, parameters);
      });
      h.store.set(selectedSnippetIdAtom, 's1');
      await settle(writes.deleteSnippet('s1'));
      expect(notify.error).toHaveBeenCalledWith('Failed to delete snippet: database is locked');
      expect(await snippetRow('s1')).not.toBeNull();
      expect(await fragmentRows('s1')).toEqual([]);
      expect(h.store.get(selectedSnippetIdAtom)).toBe('s1');
    });

    it('marks and unmarks a favourite as 1 and 0', async () => {
      await settle(writes.toggleFavorite({ id: 's1', isFavorite: true }));
      expect(await snippetRow('s1')).toMatchObject({ is_favorite: 1, updated_at: OLD_TIME });
      await settle(writes.toggleFavorite({ id: 's1', isFavorite: false }));
      expect(await snippetRow('s1')).toMatchObject({ is_favorite: 0 });
      expect(vi.mocked(notify.success).mock.calls).toEqual([
        ['Favorite status updated'],
        ['Favorite status updated'],
      ]);
    });
  });

  describe('toggleSharing', () => {
    it('switches the backend first, then the local flag', async () => {
      vi.mocked(updateRemoteSnippet).mockResolvedValue({} as never);
      const invalidate = vi.spyOn(h.queryClient, 'invalidateQueries');
      await settle(writes.toggleSharing({ id: 's1', isShared: true }));
      expect(updateRemoteSnippet).toHaveBeenCalledWith('s1', { is_shared: true });
      expect(await snippetRow('s1')).toMatchObject({ is_shared: 1, updated_at: OLD_TIME });
      expect(invalidate.mock.calls.filter((c) => !c[0]?.exact).map((c) => c[0]?.queryKey)).toEqual([
        ['snippet', 's1'],
      ]);
      expect(notify.success).toHaveBeenLastCalledWith('Snippet is now publicly shared');

      await settle(writes.toggleSharing({ id: 's1', isShared: false }));
      expect(updateRemoteSnippet).toHaveBeenLastCalledWith('s1', { is_shared: false });
      expect(await snippetRow('s1')).toMatchObject({ is_shared: 0 });
      expect(notify.success).toHaveBeenLastCalledWith('Snippet is no longer shared');
    });

    it('leaves the local flag alone when the backend refuses', async () => {
      vi.mocked(updateRemoteSnippet).mockRejectedValue({
        message: 'JSON object requested, multiple (or no) rows returned',
        code: 'PGRST116',
      });
      const outcome = await settle(writes.toggleSharing({ id: 's1', isShared: true }));
      expect('error' in outcome).toBe(true);
      expect(notify.error).toHaveBeenCalledWith(
        'Failed to update sharing status: JSON object requested, multiple (or no) rows returned',
      );
      expect(await snippetRow('s1')).toMatchObject({ is_shared: 0 });
      expect(await h.queue()).toEqual([]);
    });
  });
});
