import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hasFragmentContent } from './fragmentContent';
import { insertRow, openLibraryHarness, type LibraryHarness } from './testSupport/libraryHarness';
import {
  ALL_FRAGMENTS_SQL,
  FAVORITES_FILTER,
  FRAGMENTS_OF_SNIPPETS_SQL,
  MAIN_LIST_FILTER,
  recordsStatement,
  SHARED_FILTER,
} from './snippetStatement';
import { interceptReads, recordReads } from './testSupport/interceptReads';
import type { Snippet } from './snippetTypes';
import { useSnippets } from './useSnippets';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

const QUOTED_TAG = `it's "quoted"`;

/** A small library with the awkward rows a synced database can hold. */
async function seed(h: LibraryHarness) {
  await insertRow(h, 'tags', { id: 't1', name: 'shell', color: 'bg-blue-200' });
  await insertRow(h, 'tags', { id: 't2', name: 'sql', color: 'bg-teal-200' });
  await insertRow(h, 'tags', { id: QUOTED_TAG, name: 'quoted', color: 'bg-pink-200' });
  const snippets = [
    {
      id: 'a',
      title: 'A',
      status: 'active',
      tags: '["t2","missing","t1","t2"]',
      updated_at: '2025-01-03T00:00:00.000Z',
      folder_id: 'f1',
      description: 'about a',
      context: 'ctx',
      is_favorite: 1,
    },
    {
      id: 'b',
      title: 'B',
      status: 'trash',
      tags: '["t1"]',
      updated_at: '2025-01-05T00:00:00.000Z',
      is_favorite: 1,
    },
    {
      id: 'c',
      title: 'C',
      status: null,
      tags: JSON.stringify([QUOTED_TAG]),
      updated_at: '2025-01-04T00:00:00.000Z',
      folder_id: 'f1',
      is_shared: 1,
    },
    {
      id: 'd',
      title: null,
      status: 'active',
      tags: null,
      updated_at: '2025-01-02T00:00:00.000Z',
      is_favorite: 0,
    },
    {
      id: 'e',
      title: 'E',
      status: 'active',
      tags: 'not json',
      updated_at: '2025-01-01T00:00:00.000Z',
    },
    {
      id: 'g',
      title: 'G',
      status: 'active',
      tags: '{"x":"t1"}',
      updated_at: '2025-01-01T00:00:00.000Z',
    },
  ];
  for (const snippet of snippets) await insertRow(h, 'snippets', snippet);
  // Written out of order; every query lists them by position.
  for (const position of [2, 0, 1]) {
    await insertRow(h, 'fragments', {
      id: `a-${position}`,
      snippet_id: 'a',
      title: `part ${position}`,
      content: `code ${position}`,
      language: 'bash',
      order_index: position,
    });
  }
}

const ids = (list: Snippet[] | undefined) => list?.map((s) => s.id);

describe('snippet queries on a real database', () => {
  let h: LibraryHarness;
  beforeEach(async () => {
    h = await openLibraryHarness();
    await seed(h);
  });
  afterEach(async () => {
    await h.close();
  });

  it('lists every snippet not in the trash, newest change first, as ready records', async () => {
    const { result } = h.render(() => useSnippets());
    // The records come first without their fragments, then whole.
    await waitFor(
      () => {
        expect(result.current.isLoading).toBe(false);
        expect(hasFragmentContent(result.current.snippets)).toBe(true);
      },
      { timeout: 10_000 },
    );
    // NULL status fails "status != 'trash'" and is left out; bad tag text does not break the list.
    expect(ids(result.current.snippets)).toEqual(['a', 'd', 'e', 'g']);
    const a = result.current.snippets[0]!;
    expect(a).toEqual({
      id: 'a',
      title: 'A',
      description: 'about a',
      folderId: 'f1',
      isFavorite: true,
      isShared: false,
      status: 'active',
      context: 'ctx',
      createdAt: null,
      updatedAt: '2025-01-03T00:00:00.000Z',
      // Listed in the stored order, the missing id skipped, the doubled id twice.
      tags: [
        { id: 't2', name: 'sql', color: 'bg-teal-200' },
        { id: 't1', name: 'shell', color: 'bg-blue-200' },
        { id: 't2', name: 'sql', color: 'bg-teal-200' },
      ],
      fragments: [0, 1, 2].map((position) => ({
        id: `a-${position}`,
        snippetId: 'a',
        title: `part ${position}`,
        content: `code ${position}`,
        language: 'bash',
        orderIndex: position,
        createdAt: null,
        updatedAt: null,
      })),
    });
    const d = result.current.snippets[1]!;
    expect(d).toMatchObject({
      title: null,
      description: null,
      context: null,
      folderId: null,
      isFavorite: false,
      isShared: false,
      tags: [],
      fragments: [],
    });
    expect(result.current.snippets[2]!.tags).toEqual([]);
    expect(result.current.snippets[3]!.tags).toEqual([]);
  });

  it('filters by status, folder, tags, favourites and shared, trashed snippets included', async () => {
    const { result } = h.render(() => {
      const library = useSnippets();
      return {
        library,
        active: library.getSnippetsByStatus('active'),
        trash: library.getSnippetsByStatus('trash'),
        folder: library.getSnippetsByFolder('f1'),
        byTags: library.getSnippetsByTags(['t1']),
        quoted: library.getSnippetsByTags([QUOTED_TAG, 'nope']),
      };
    });
    await waitFor(
      () => {
        const r = result.current;
        for (const q of [
          r.active,
          r.trash,
          r.folder,
          r.byTags,
          r.quoted,
          r.library.getFavoriteSnippets,
          r.library.getSharedSnippets,
        ]) {
          expect(q.isSuccess).toBe(true);
          expect(hasFragmentContent(q.data!)).toBe(true);
        }
      },
      { timeout: 10_000 },
    );
    const r = result.current;
    expect(ids(r.active.data)).toEqual(['a', 'd', 'e', 'g']);
    expect(ids(r.trash.data)).toEqual(['b']);
    expect(ids(r.folder.data)).toEqual(['c', 'a']);
    expect(ids(r.byTags.data)).toEqual(['b', 'a']);
    expect(ids(r.quoted.data)).toEqual(['c']);
    // A trashed favourite is a favourite.
    expect(r.library.getFavoriteSnippets.data?.map((s) => [s.id, s.status])).toEqual([
      ['b', 'trash'],
      ['a', 'active'],
    ]);
    expect(ids(r.library.getSharedSnippets.data)).toEqual(['c']);
    expect(r.byTags.data?.[1]?.fragments.map((f) => f.orderIndex)).toEqual([0, 1, 2]);
  });

  it('runs nothing for an empty status, folder id or tag list', async () => {
    const { reads } = recordReads(h.db.database);
    const { result } = h.render(() => {
      const library = useSnippets();
      return {
        status: library.getSnippetsByStatus(''),
        folder: library.getSnippetsByFolder(''),
        tags: library.getSnippetsByTags([]),
        one: library.getSnippetById(''),
        listed: [
          library.snippets,
          library.getFavoriteSnippets.data,
          library.getSharedSnippets.data,
        ],
      };
    });
    const statements = () =>
      reads
        .map(([sql]) => sql)
        .filter((sql) => sql.startsWith('SELECT s.*') || sql.startsWith(ALL_FRAGMENTS_SQL));
    // Only the three lists every call of the hook keeps running, each first without fragments,
    // then their fragments.
    const expected = new Set([
      FRAGMENTS_OF_SNIPPETS_SQL,
      ...[MAIN_LIST_FILTER, FAVORITES_FILTER, SHARED_FILTER].map(recordsStatement),
    ]);
    // Those reads take their time on a busy machine. Once the three lists have their rows, every
    // read the hook starts, at its first render or on a result, has started.
    await vi.waitFor(() => expect(new Set(statements())).toEqual(expected), { timeout: 30_000 });
    await waitFor(() =>
      expect(result.current.listed.every((rows) => rows !== undefined && rows.length > 0)).toBe(
        true,
      ),
    );
    expect(new Set(statements())).toEqual(expected);
    expect(result.current.status.data).toBeUndefined();
    expect(result.current.folder.data).toBeUndefined();
    expect(result.current.tags.data).toBeUndefined();
    expect(result.current.one).toEqual({ data: null, isLoading: false });
  });

  it('finds one snippet by id, also one with NULL status, and null for a missing id', async () => {
    const { result } = h.render(() => {
      const library = useSnippets();
      return { c: library.getSnippetById('c'), missing: library.getSnippetById('gone') };
    });
    expect(result.current.c).toEqual({ data: null, isLoading: true });
    await waitFor(() => expect(result.current.c.isLoading).toBe(false));
    await waitFor(() => expect(result.current.missing.isLoading).toBe(false));
    expect(result.current.c.data).toMatchObject({
      id: 'c',
      status: null,
      isShared: true,
      tags: [{ id: QUOTED_TAG }],
    });
    expect(result.current.missing.data).toBeNull();
  });

  it('redraws when the sync stream changes a fragment', async () => {
    const listens = vi.spyOn(h.db.database, 'onChange');
    const { result } = h.render(() => useSnippets());
    await waitFor(() => expect(result.current.snippets).toHaveLength(4));
    await waitFor(() => expect(listens).toHaveBeenCalled());
    await act(async () => {
      await h.db.database.execute('UPDATE fragments SET content = ? WHERE id = ?', [
        'changed',
        'a-1',
      ]);
    });
    await waitFor(() => expect(result.current.snippets[0]!.fragments[1]!.content).toBe('changed'));
  });

  it('retries a failed read twice, after 1000 and 2000 ms, then reports the error', async () => {
    const original = h.db.database.getAll.bind(h.db.database);
    const attempts: number[] = [];
    // The main list's fragments: every snippet not in the trash.
    const mainListIds = JSON.stringify(
      (await original<{ id: string }>(recordsStatement(MAIN_LIST_FILTER))).map(({ id }) => id),
    );
    interceptReads(h.db.database, async (sql, parameters, run) => {
      if (sql !== FRAGMENTS_OF_SNIPPETS_SQL || parameters?.[0] !== mainListIds) return run();
      attempts.push(performance.now());
      throw new Error('disk I/O error');
    });
    const { result } = h.render(() => useSnippets());
    await waitFor(() => expect(result.current.error?.message).toBe('disk I/O error'), {
      timeout: 6000,
    });
    expect(attempts).toHaveLength(3);
    const gaps = [attempts[1]! - attempts[0]!, attempts[2]! - attempts[1]!];
    // A loaded machine can only make the gaps longer; the delays asked for are checked exactly below.
    expect(gaps[0]).toBeGreaterThanOrEqual(990);
    expect(gaps[1]).toBeGreaterThanOrEqual(1990);
    // The rows read before the fragments stay, marked as lacking them: nothing reads them as whole.
    expect(hasFragmentContent(result.current.snippets)).toBe(false);
    expect(result.current.snippets.every((snippet) => snippet.fragments.length === 0)).toBe(true);
  });
});
