import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { selectedFragmentIdAtom } from './atoms';
import { FragmentWrites } from './fragmentWrites';
import { clearQueue, insertRow, OWNER_ID, type LibraryHarness } from './testSupport/libraryHarness';
import {
  OLD_TIME,
  openWritesLibrary,
  resultOf,
  settle,
  storedFragments,
  storedSnippet,
  writesContext,
} from './testSupport/writesLibrary';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

describe('fragment writes', () => {
  let h: LibraryHarness;
  let writes: FragmentWrites;
  const snippetRow = (id: string) => storedSnippet(h, id);
  const fragmentRows = (snippetId: string) => storedFragments(h, snippetId);

  beforeEach(async () => {
    h = await openWritesLibrary();
    writes = new FragmentWrites(writesContext(h));
  });
  afterEach(async () => {
    await h.close();
  });

  it('adds a fragment after the highest position, with defaults stored and no timestamps', async () => {
    const created = resultOf(await settle(writes.createFragment({ snippetId: 's1', title: 'c' })));
    expect(created).toEqual({
      id: expect.any(String),
      snippetId: 's1',
      title: 'c',
      content: undefined,
      language: undefined,
      orderIndex: 6,
    });
    const row = (await fragmentRows('s1')).at(-1);
    expect(row).toMatchObject({
      id: created.id,
      order_index: 6,
      content: '',
      language: 'plaintext',
      user_id: OWNER_ID,
      created_at: null,
      updated_at: null,
    });
    expect(h.store.get(selectedFragmentIdAtom)).toBe(created.id);
    expect(await snippetRow('s1')).toMatchObject({ updated_at: OLD_TIME });
    expect(notify.success).not.toHaveBeenCalled();
    expect((await h.queue()).map((e) => [e.op, e.type])).toEqual([['PUT', 'fragments']]);

    await insertRow(h, 'snippets', { id: 'empty', title: 'E', status: 'active', tags: '[]' });
    const first = resultOf(
      await settle(
        writes.createFragment({
          snippetId: 'empty',
          title: 't',
          content: 'c',
          language: 'go',
        }),
      ),
    );
    expect(first.orderIndex).toBe(0);
  });

  it('refuses to add a fragment without an owner', async () => {
    h.signOut();
    await settle(writes.createFragment({ snippetId: 's1', title: 'c' }));
    expect(notify.error).toHaveBeenCalledWith('Failed to add fragment: User ID not available');
    expect(await fragmentRows('s1')).toHaveLength(2);
  });

  it('updates only the given fields, and fails with its notice when none is given', async () => {
    const execute = vi.spyOn(h.db.database, 'execute');
    await settle(writes.updateFragment({ id: 'f0', snippetId: 's1', content: 'new code' }));
    expect(execute.mock.calls[0]![0]).toBe('UPDATE fragments SET content = ? WHERE id = ?');
    expect((await fragmentRows('s1'))[0]).toMatchObject({
      title: 'a',
      content: 'new code',
      language: 'bash',
    });

    const outcome = await settle(writes.updateFragment({ id: 'f0', snippetId: 's1' }));
    expect('error' in outcome).toBe(true);
    expect(vi.mocked(notify.error).mock.calls[0]![0]).toMatch(
      /^Failed to update fragment: .*syntax error/,
    );
    expect(await snippetRow('s1')).toMatchObject({ updated_at: OLD_TIME });
  });

  it('a content write waits for the paint, and a write asked for after it stays behind it', async () => {
    await clearQueue(h);
    const content = writes.updateFragment({ id: 'f0', snippetId: 's1', content: 'typed' });
    const language = writes.updateFragment({ id: 'f0', snippetId: 's1', language: 'go' });
    const title = writes.updateFragment({ id: 'f5', snippetId: 's1', title: 'renamed' });
    await Promise.all([content, language, title]);
    expect((await h.queue()).map((entry) => [entry.id, entry.data])).toEqual([
      ['f0', { content: 'typed' }],
      ['f0', { language: 'go' }],
      ['f5', { title: 'renamed' }],
    ]);
  });

  it('deletes the last fragments and keeps the snippet', async () => {
    await settle(writes.deleteFragment({ id: 'f0', snippetId: 's1' }));
    const last = resultOf(await settle(writes.deleteFragment({ id: 'f5', snippetId: 's1' })));
    expect(last).toEqual({ snippetId: 's1' });
    expect(await fragmentRows('s1')).toEqual([]);
    expect(await snippetRow('s1')).not.toBeNull();
    expect(notify.success).not.toHaveBeenCalled();
  });

  it('renumbers fragments in list order, one upload per fragment', async () => {
    await insertRow(h, 'fragments', { id: 'f9', snippet_id: 's1', title: 'z', order_index: 9 });
    await clearQueue(h);
    await settle(
      writes.updateFragmentsOrder({
        snippetId: 's1',
        fragmentIds: ['f9', 'f0', 'f5'],
      }),
    );
    expect((await fragmentRows('s1')).map((f) => [f.id, f.order_index])).toEqual([
      ['f9', 0],
      ['f0', 1],
      ['f5', 2],
    ]);
    const queue = await h.queue();
    expect(queue.map((e) => [e.id, e.data])).toEqual([
      ['f9', { order_index: 0 }],
      ['f0', { order_index: 1 }],
      ['f5', { order_index: 2 }],
    ]);
    expect(new Set(queue.map((e) => e.txId)).size).toBe(3);
    expect(notify.success).toHaveBeenCalledWith('Fragment order updated');
  });

  it('runs every reorder statement and reports the first failure', async () => {
    await insertRow(h, 'fragments', { id: 'f9', snippet_id: 's1', title: 'z', order_index: 9 });
    const execute = h.db.database.execute.bind(h.db.database);
    vi.spyOn(h.db.database, 'execute').mockImplementation(async (sql, parameters) => {
      if (parameters?.[1] === 'f0') throw new Error('constraint failed');
      return execute(sql, parameters);
    });
    await settle(
      writes.updateFragmentsOrder({
        snippetId: 's1',
        fragmentIds: ['f5', 'f0', 'f9'],
      }),
    );
    expect(notify.error).toHaveBeenCalledWith('Failed to update fragment order: constraint failed');
    // The statement after the failed one still ran.
    expect((await fragmentRows('s1')).map((f) => [f.id, f.order_index])).toEqual([
      ['f0', 0],
      ['f5', 0],
      ['f9', 2],
    ]);
  });
});
