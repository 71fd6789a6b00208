// Cached snippet lists re-read only what changed: what each refresh reads, and what it keeps.
import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hasFragmentContent } from './fragmentContent';
import { openLibraryHarness, type LibraryHarness } from './testSupport/libraryHarness';
import { READ_SLICE } from './changedSnippetReads';
import { FULL_READ_ABOVE } from './snippetChangeFeed';
import { ALL_FRAGMENTS_SQL, FAVORITES_SQL, MAIN_LIST_SQL } from './snippetStatement';
import { interceptReads, recordReads } from './testSupport/interceptReads';
import type { Snippet, SnippetStatementRow } from './snippetTypes';
import { toSnippet } from './toSnippet';
import { useSnippets } from './useSnippets';
import {
  expectListsEqualStatements,
  settle,
  TIMES,
  useEveryList,
} from './testSupport/snippetLists';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

// Each case drives a real database through hundreds of changes; a busy machine needs the room.
describe('incrementally refreshed snippet lists', { timeout: 120_000 }, () => {
  let h: LibraryHarness;
  beforeEach(async () => {
    h = await openLibraryHarness();
  });
  afterEach(async () => {
    await h.close();
  });

  /** Every list live over one snippet, settled. */
  async function everyListOverOneSnippet() {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, updated_at) VALUES (?, ?, ?, ?)', [
      'first',
      'First',
      'active',
      TIMES[0],
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    return { db, result };
  }

  it('reads everything once when a checkpoint changes more snippets than the threshold', async () => {
    const { db, result } = await everyListOverOneSnippet();
    const getAll = vi.spyOn(db, 'getAll');
    const count = FULL_READ_ABOVE + 20;
    await act(async () => {
      await db.writeTransaction(async (tx) => {
        await tx.execute(
          `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)
           INSERT INTO ps_data__snippets (id, data) SELECT 'bulk-' || n, json_object('title', 'Bulk ' || n,
             'status', 'active', 'is_favorite', n % 2, 'tags', '["t1"]', 'updated_at', '2025-03-01T00:00:00.000Z') FROM seq`,
          [count],
        );
      });
    });
    await settle(h);
    expect(result.current.library.snippets).toHaveLength(count + 1);
    await expectListsEqualStatements(h, result.current, 'bulk checkpoint');
    const statements = getAll.mock.calls.map(([sql]) => sql);
    // The main list read the whole statement, not the ids.
    expect(statements).toContain(MAIN_LIST_SQL);
    expect(statements.some((sql) => sql.includes('json_each(?)'))).toBe(false);
  });

  it("reads many changed snippets by id a slice at a time, in the lists' own order", async () => {
    const { db, result } = await everyListOverOneSnippet();
    const calls = recordReads(db);
    const count = 2 * READ_SLICE + 17;
    expect(count).toBeLessThan(FULL_READ_ABOVE);
    // Times, folders, tags and favourites spread so that every slice holds rows of every list,
    // newest and oldest alike, and many rows tie.
    await act(async () => {
      await db.writeTransaction(async (tx) => {
        await tx.execute(
          `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < ?)
           INSERT INTO ps_data__snippets (id, data) SELECT 'many-' || n, json_object('title', 'Many ' || n,
             'status', CASE WHEN n % 7 = 0 THEN 'trash' ELSE 'active' END, 'is_favorite', n % 2,
             'folder_id', 'f' || (n % 3), 'tags', json_array('t' || (n % 4)),
             'updated_at', CASE WHEN n % 11 = 0 THEN NULL ELSE '2025-03-' || printf('%02d', 1 + (n * 7) % 28) || 'T00:00:00.000Z' END) FROM seq`,
          [count],
        );
        await tx.execute(
          `INSERT INTO ps_data__fragments (id, data) SELECT 'frag-' || id, json_object('snippet_id', id,
             'content', 'code of ' || id, 'order_index', 0) FROM ps_data__snippets WHERE id LIKE 'many-%'`,
        );
      });
    });
    await settle(h);
    expect(result.current.library.snippets.length).toBeGreaterThan(count / 2);
    calls.stop();
    await expectListsEqualStatements(h, result.current, 'many changed');
    const byId = calls.reads.filter(([sql]) => sql.includes('json_each(?)'));
    const idCounts = byId.map(
      ([, parameters]) => (JSON.parse(parameters!.at(-1) as string) as string[]).length,
    );
    expect(Math.max(...idCounts)).toBeLessThanOrEqual(READ_SLICE);
    expect(idCounts.reduce((sum, ids) => sum + ids, 0)).toBeGreaterThanOrEqual(count);
    expect(calls.reads.map(([sql]) => sql)).not.toContain(MAIN_LIST_SQL);
  });

  it('re-reads only the changed snippet after an edit, and keeps the other records', async () => {
    const db = h.db.database;
    for (const [index, id] of ['a', 'b', 'c'].entries()) {
      await db.execute(
        'INSERT INTO snippets (id, title, status, is_favorite, updated_at) VALUES (?, ?, ?, ?, ?)',
        [id, id.toUpperCase(), 'active', index % 2, TIMES[index]],
      );
      await db.execute('INSERT INTO fragments (id, snippet_id, content) VALUES (?, ?, ?)', [
        `${id}-f`,
        id,
        'code',
      ]);
    }
    const { result } = h.render(() => useSnippets());
    await settle(h);
    const before = result.current.snippets;
    expect(before.map((s) => s.id)).toEqual(['c', 'b', 'a']);
    const getAll = vi.spyOn(db, 'getAll');
    await act(async () => {
      await result.current.updateFragment.mutateAsync({ id: 'b-f', snippetId: 'b', content: 'x' });
    });
    await settle(h);
    const after = result.current.snippets;
    expect(after.map((s) => s.fragments[0]?.content)).toEqual(['code', 'x', 'code']);
    // Unchanged snippets keep their very records, so their rows need not redraw.
    expect(after[0]).toBe(before[0]);
    expect(after[2]).toBe(before[2]);
    const reads = getAll.mock.calls
      .map(([sql]) => sql)
      .filter((sql) => sql.includes('FROM snippets s'));
    expect(reads.length).toBeGreaterThan(0);
    expect(reads.every((sql) => sql.includes('json_each(?)'))).toBe(true);
  });

  it('reads a changed snippet once for all the lists refreshed together', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, tags) VALUES (?, ?, ?, ?)', [
      's1',
      'One',
      'active',
      '["t1"]',
    ]);
    await db.execute('INSERT INTO fragments (id, snippet_id, content) VALUES (?, ?, ?)', [
      'f1',
      's1',
      'code',
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    const getAll = vi.spyOn(db, 'getAll');
    await act(async () => {
      await result.current.library.updateFragment.mutateAsync({
        id: 'f1',
        snippetId: 's1',
        content: 'typed',
      });
    });
    await settle(h);
    await expectListsEqualStatements(h, result.current, 'after one keystroke');
    const reads = getAll.mock.calls.filter(([sql]) => sql.includes('json_each(?)'));
    // Eleven lists and four single snippets; a second read only if a refresh came late.
    expect(reads.length).toBeGreaterThanOrEqual(1);
    expect(reads.length).toBeLessThanOrEqual(2);
  });

  it('shows a list first without its fragments, then its full records, read once', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO tags (id, name, color) VALUES (?, ?, ?)', ['t1', 'one', 'c']);
    for (const [index, id] of ['a', 'b', 'c'].entries()) {
      await db.execute(
        'INSERT INTO snippets (id, title, tags, status, is_favorite, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
        [id, id.toUpperCase(), '["t1"]', 'active', index % 2, TIMES[index]],
      );
      await db.execute('INSERT INTO fragments (id, snippet_id, content) VALUES (?, ?, ?)', [
        `${id}-f`,
        id,
        `code of ${id}`,
      ]);
    }
    const readAll = db.getAll.bind(db);
    const full = async (sql: string) => (await readAll<SnippetStatementRow>(sql)).map(toSnippet);
    // The whole statements wait, as a large library's first read from storage does.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    // The snippets each whole read read the fragments of.
    const wholeReads: string[] = [];
    interceptReads(db, async (sql, parameters, run) => {
      if (sql.startsWith(ALL_FRAGMENTS_SQL)) {
        wholeReads.push(
          sql === ALL_FRAGMENTS_SQL ? 'all' : JSON.parse(String(parameters?.[0])).sort().join(),
        );
        await held;
      }
      return run();
    });

    const { result } = h.render(() => useSnippets());
    await waitFor(() => expect(result.current.snippets).toHaveLength(3));
    const first = result.current.snippets;
    expect(result.current.isLoading).toBe(false);
    expect(hasFragmentContent(first)).toBe(false);
    const withoutFragments = (list: Snippet[]) => list.map((s) => ({ ...s, fragments: [] }));
    expect(withoutFragments(first)).toEqual(withoutFragments(await full(MAIN_LIST_SQL)));
    expect(first.every((snippet) => snippet.fragments.length === 0)).toBe(true);

    // A write through the hooks refetches the list while its full read is still out; the
    // refetch waits for that read (the count of whole reads below shows it read nothing whole
    // of its own), so the list stays as it was.
    await act(async () => {
      await result.current.updateSnippet.mutateAsync({ id: 'a', title: 'Renamed' });
    });
    expect(hasFragmentContent(result.current.snippets)).toBe(false);
    act(() => release());
    await settle(h);
    const settled = result.current.snippets;
    expect(hasFragmentContent(settled)).toBe(true);
    expect(settled).toEqual(await full(MAIN_LIST_SQL));
    expect(settled.find((s) => s.id === 'a')?.title).toBe('Renamed');
    expect(result.current.getFavoriteSnippets.data).toEqual(await full(FAVORITES_SQL));
    // One whole read per list; the refetch waited for it and re-read only what changed.
    expect(wholeReads.filter((ids) => ids === 'a,b,c')).toHaveLength(1);
  });
});
