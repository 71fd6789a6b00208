// Cached snippet lists are refreshed by re-reading only what changed. Whatever happens to the
// tables, every cached list must equal what its whole statement gives at that moment.
import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hasFragmentContent } from './fragmentContent';
import { openLibraryHarness, type LibraryHarness } from './testSupport/libraryHarness';
import { compareStoredText } from './mergeSnippetRows';
import { FULL_READ_ABOVE, snippetChangeFeed } from './snippetChangeFeed';
import {
  BY_FOLDER_SQL,
  BY_ID_SQL,
  BY_STATUS_SQL,
  byTagsSql,
  FAVORITES_SQL,
  MAIN_LIST_SQL,
  SHARED_SQL,
  tagIdArray,
} from './snippetStatement';
import type { Snippet, SnippetStatementRow } from './snippetTypes';
import { toSnippet } from './toSnippet';
import { useSnippets } from './useSnippets';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

const FOLDERS = ['f1', 'f2', 'f3'];
// '7' is also stored as the number 7 in some id arrays, which names no tag.
const TAGS = ['t1', 't2', 't3', 't4', '7'];
// Few distinct times, so ties of updated_at are common.
const TIMES = [
  '2025-01-01T00:00:00.000Z',
  '2025-01-02T00:00:00.000Z',
  '2025-01-03T00:00:00.000Z',
  '2025-02-01T00:00:00.000Z',
  null,
];
const WATCHED_IDS = ['s1', 's2', 's-new-1', 'nope'];

function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n: number) => Math.floor(next() * n),
    pick: <T,>(items: readonly T[]) => items[Math.floor(next() * items.length)]!,
  };
}
type Random = ReturnType<typeof random>;

function snippetData(rng: Random, id: number) {
  const tagCount = rng.int(3);
  return {
    title: `Snippet ${id}`,
    description: rng.next() < 0.2 ? null : `about ${id}`,
    folder_id: rng.next() < 0.3 ? null : rng.pick([...FOLDERS, 'gone']),
    tags: JSON.stringify(
      Array.from({ length: tagCount }, () => {
        const id = rng.pick([...TAGS, 'ghost']);
        return id === '7' && rng.next() < 0.5 ? 7 : id;
      }),
    ),
    status: rng.pick(['active', 'active', 'trash', null]),
    is_favorite: rng.int(2),
    is_shared: rng.int(2),
    updated_at: rng.pick(TIMES),
  };
}

/** The lists a screen can hold at once, plus a second reader of the main list. */
function useEveryList() {
  const library = useSnippets();
  const second = useSnippets();
  return {
    library,
    second,
    active: library.getSnippetsByStatus('active'),
    trash: library.getSnippetsByStatus('trash'),
    f1: library.getSnippetsByFolder('f1'),
    f2: library.getSnippetsByFolder('f2'),
    noFolder: library.getSnippetsByFolder(''),
    t1: library.getSnippetsByTags(['t1']),
    t23: library.getSnippetsByTags(['t2', 't3']),
    ghost: library.getSnippetsByTags(['ghost']),
    byId: WATCHED_IDS.map((id) => library.getSnippetById(id)),
  };
}
type EveryList = ReturnType<typeof useEveryList>;

const byTimeThenId = (a: Snippet, b: Snippet) =>
  compareStoredText(b.updatedAt, a.updatedAt) || compareStoredText(a.id, b.id);

async function expectListsEqualStatements(h: LibraryHarness, lists: EveryList, step: string) {
  const full = async (sql: string, parameters: unknown[] = []) =>
    (await h.db.database.getAll<SnippetStatementRow>(sql, parameters)).map(toSnippet);
  const cases: [string, Snippet[] | undefined, Snippet[]][] = [
    ['main', lists.library.snippets, await full(MAIN_LIST_SQL)],
    ['main (second reader)', lists.second.snippets, await full(MAIN_LIST_SQL)],
    ['favourites', lists.library.getFavoriteSnippets.data, await full(FAVORITES_SQL)],
    ['shared', lists.library.getSharedSnippets.data, await full(SHARED_SQL)],
    ['active', lists.active.data, await full(BY_STATUS_SQL, ['active'])],
    ['trash', lists.trash.data, await full(BY_STATUS_SQL, ['trash'])],
    ['folder f1', lists.f1.data, await full(BY_FOLDER_SQL, ['f1'])],
    ['folder f2', lists.f2.data, await full(BY_FOLDER_SQL, ['f2'])],
    ['tag t1', lists.t1.data, await full(byTagsSql(1), ['t1'])],
    ['tags t2 t3', lists.t23.data, await full(byTagsSql(2), ['t2', 't3'])],
    ['tag ghost', lists.ghost.data, await full(byTagsSql(1), ['ghost'])],
  ];
  for (const [name, cached, expected] of cases) {
    const where = `${step}: ${name}`;
    expect(cached, where).toBeDefined();
    // In order, newest change first; within a tie of updated_at any order is right.
    for (let index = 1; index < cached!.length; index += 1) {
      expect(
        compareStoredText(cached![index - 1]!.updatedAt, cached![index]!.updatedAt),
        where,
      ).toBeGreaterThanOrEqual(0);
    }
    expect([...cached!].sort(byTimeThenId), where).toEqual([...expected].sort(byTimeThenId));
  }
  for (const [index, id] of WATCHED_IDS.entries()) {
    const [expected] = await full(BY_ID_SQL, [id]);
    expect(lists.byId[index]!.data, `${step}: snippet ${id}`).toEqual(expected ?? null);
  }
  expect(lists.noFolder.data, `${step}: disabled folder query`).toBeUndefined();
}

/** Lets the event loop run `count` times: timers due now, database answers, change notices. */
async function turns(count: number) {
  for (let turn = 0; turn < count; turn += 1)
    await new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Waits until every cached snippet list has read up to the latest change and nothing is being
 * read or written, and the hooks hold those results.
 */
async function settle(h: LibraryHarness) {
  const feed = snippetChangeFeed(h.db.database);
  // A change notice may still be on its way on a busy machine: read the change log now, which
  // asks every list behind it to refresh.
  let version = 0;
  await act(async () => {
    ({ version } = await feed.changesSince(undefined));
  });
  await waitFor(() => {
    expect(h.queryClient.isFetching() + h.queryClient.isMutating()).toBe(0);
    const behind = h.queryClient
      .getQueryCache()
      .findAll({ predicate: (query) => query.meta?.snippetStatement === true })
      .filter(
        ({ state }) => state.data !== undefined && (feed.versionOf(state.data) ?? -1) < version,
      );
    expect(behind.map(({ queryKey }) => queryKey)).toEqual([]);
  });
  // The query cache tells the hooks of its results on the next turn.
  await act(() => turns(1));
}

// Each case drives a real database through hundreds of changes; a busy machine needs the room.
describe('incrementally refreshed snippet lists', { timeout: 120_000 }, () => {
  let h: LibraryHarness;
  beforeEach(async () => {
    h = await openLibraryHarness();
  });
  afterEach(async () => {
    await h.close();
  });

  it.each([1, 2, 3])(
    'equal their whole statements after random local and synced changes (seed %i)',
    async (seed) => {
      const rng = random(seed);
      const db = h.db.database;
      const snippetIds = new Set<string>();
      const fragmentIds = new Set<string>();
      let nextId = 0;
      const anySnippet = () => (snippetIds.size ? rng.pick([...snippetIds]) : 's1');
      const anyFragment = () => (fragmentIds.size ? rng.pick([...fragmentIds]) : 'x');

      // Through the views, as the device writes (each statement queued for upload).
      const insertSnippet = async (id: string) => {
        const data = snippetData(rng, nextId);
        await db.execute(
          'INSERT INTO snippets (id, title, description, folder_id, tags, status, is_favorite, is_shared, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
          [id, ...Object.values(data)],
        );
        snippetIds.add(id);
      };
      const insertFragment = async (snippetId: string) => {
        const id = `fr-${nextId++}`;
        await db.execute(
          'INSERT INTO fragments (id, snippet_id, title, content, language, order_index) VALUES (?, ?, ?, ?, ?, ?)',
          [id, snippetId, `part ${id}`, `code of ${id}`, 'bash', rng.int(4)],
        );
        fragmentIds.add(id);
      };
      // Straight into the row tables in one transaction, as a sync checkpoint is applied.
      const syncApply = async (count: number) => {
        await db.writeTransaction(async (tx) => {
          for (let n = 0; n < count; n += 1) {
            const roll = rng.int(5);
            if (roll === 0) {
              const id = rng.next() < 0.5 ? anySnippet() : `s-new-${nextId++}`;
              await tx.execute(
                'INSERT OR REPLACE INTO ps_data__snippets (id, data) VALUES (?, json(?))',
                [id, JSON.stringify(snippetData(rng, nextId++))],
              );
              snippetIds.add(id);
            } else if (roll === 1) {
              const id = rng.next() < 0.5 ? anyFragment() : `fr-${nextId++}`;
              await tx.execute(
                'INSERT OR REPLACE INTO ps_data__fragments (id, data) VALUES (?, json(?))',
                [
                  id,
                  JSON.stringify({
                    snippet_id: rng.next() < 0.1 ? 'no-such-snippet' : anySnippet(),
                    title: `synced ${id}`,
                    content: `synced code ${nextId++}`,
                    language: 'sql',
                    order_index: rng.int(4),
                  }),
                ],
              );
              fragmentIds.add(id);
            } else if (roll === 2) {
              const id = anyFragment();
              await tx.execute('DELETE FROM ps_data__fragments WHERE id = ?', [id]);
              fragmentIds.delete(id);
            } else if (roll === 3) {
              await tx.execute(
                'INSERT OR REPLACE INTO ps_data__tags (id, data) VALUES (?, json(?))',
                [
                  rng.pick([...TAGS, 'ghost']),
                  JSON.stringify({ name: `synced ${nextId++}`, color: 'bg-pink-200' }),
                ],
              );
            } else {
              const id = anySnippet();
              await tx.execute('DELETE FROM ps_data__snippets WHERE id = ?', [id]);
              snippetIds.delete(id);
            }
          }
        });
      };

      const operations: [string, () => Promise<unknown>][] = [
        ['insert snippet', () => insertSnippet(`s-new-${nextId++}`)],
        ['insert fragment', () => insertFragment(anySnippet())],
        ['fragment for no snippet', () => insertFragment('no-such-snippet')],
        [
          'edit snippet',
          () =>
            db.execute(
              'UPDATE snippets SET title = ?, updated_at = ?, status = ?, is_favorite = ?, is_shared = ? WHERE id = ?',
              [
                `edited ${nextId++}`,
                rng.pick(TIMES),
                rng.pick(['active', 'trash']),
                rng.int(2),
                rng.int(2),
                anySnippet(),
              ],
            ),
        ],
        [
          'change folder',
          () =>
            db.execute('UPDATE snippets SET folder_id = ? WHERE id = ?', [
              rng.pick([...FOLDERS, null]),
              anySnippet(),
            ]),
        ],
        [
          'change tags',
          () =>
            db.execute('UPDATE snippets SET tags = ? WHERE id = ?', [
              rng.pick([
                JSON.stringify([rng.pick(TAGS)]),
                JSON.stringify([rng.pick(TAGS), rng.pick(TAGS), 'ghost']),
                '[]',
                'not json',
                '{"id":"t1"}',
                null,
              ]),
              anySnippet(),
            ]),
        ],
        [
          'trash or restore',
          () =>
            db.execute('UPDATE snippets SET status = ? WHERE id = ?', [
              rng.pick(['trash', 'active']),
              anySnippet(),
            ]),
        ],
        [
          'edit fragment',
          () =>
            db.execute('UPDATE fragments SET content = ?, order_index = ? WHERE id = ?', [
              `typed ${nextId++}`,
              rng.int(4),
              anyFragment(),
            ]),
        ],
        [
          'move fragment to another snippet',
          () =>
            db.execute('UPDATE fragments SET snippet_id = ? WHERE id = ?', [
              anySnippet(),
              anyFragment(),
            ]),
        ],
        [
          'delete fragment',
          async () => {
            const id = anyFragment();
            await db.execute('DELETE FROM fragments WHERE id = ?', [id]);
            fragmentIds.delete(id);
          },
        ],
        [
          'delete snippet',
          async () => {
            const id = anySnippet();
            await db.execute('DELETE FROM fragments WHERE snippet_id = ?', [id]);
            await db.execute('DELETE FROM snippets WHERE id = ?', [id]);
            snippetIds.delete(id);
          },
        ],
        [
          'rename or recolour tag',
          () =>
            db.execute('UPDATE tags SET name = ?, color = ? WHERE id = ?', [
              `renamed ${nextId++}`,
              rng.pick(['bg-blue-200', 'bg-green-200']),
              rng.pick(TAGS),
            ]),
        ],
        [
          'delete tag',
          async () => {
            // As the tag hook does: the ids come out of the snippets first, then the tag goes.
            const tagId = rng.pick(TAGS);
            const carriers = await db.getAll<{ id: string; tags: string }>(
              `SELECT id, tags FROM snippets WHERE EXISTS (SELECT 1 FROM json_each(${tagIdArray('tags')}) WHERE value = ?)`,
              [tagId],
            );
            for (const carrier of carriers) {
              const rest = (JSON.parse(carrier.tags) as unknown[]).filter((id) => id !== tagId);
              await db.execute('UPDATE snippets SET tags = ? WHERE id = ?', [
                JSON.stringify(rest),
                carrier.id,
              ]);
            }
            await db.execute('DELETE FROM tags WHERE id = ?', [tagId]);
          },
        ],
        [
          'create tag',
          () =>
            db.execute('INSERT OR REPLACE INTO tags (id, name, color) VALUES (?, ?, ?)', [
              rng.pick([...TAGS, 'ghost']),
              `tag ${nextId++}`,
              'bg-teal-200',
            ]),
        ],
        [
          'tables the lists do not read',
          () =>
            db.execute('INSERT OR REPLACE INTO folders (id, name) VALUES (?, ?)', [
              rng.pick(FOLDERS),
              `folder ${nextId++}`,
            ]),
        ],
        ['sync checkpoint', () => syncApply(1 + rng.int(6))],
      ];

      for (const id of ['s1', 's2', 's3', 's4', 's5', 's6', 's7', 's8']) await insertSnippet(id);
      for (let n = 0; n < 16; n += 1) await insertFragment(anySnippet());
      for (const [index, id] of TAGS.entries())
        await db.execute('INSERT INTO tags (id, name, color) VALUES (?, ?, ?)', [
          id,
          `tag ${index}`,
          'bg-blue-200',
        ]);

      const { result } = h.render(useEveryList);
      await settle(h);
      await expectListsEqualStatements(h, result.current, 'first read');

      const mutations = () => result.current.library;
      for (let step = 1; step <= 60; step += 1) {
        const roll = rng.next();
        await act(async () => {
          if (roll < 0.15) {
            // Through the hooks: the writer's own invalidation races the change notice.
            const id = anySnippet();
            if (rng.next() < 0.5) {
              await mutations()
                .updateSnippet.mutateAsync({ id, title: `hook ${step}` })
                .catch(() => {});
            } else {
              await mutations()
                .updateFragment.mutateAsync({
                  id: anyFragment(),
                  snippetId: id,
                  content: `keystroke ${step}`,
                })
                .catch(() => {});
            }
          } else {
            const [, run] = rng.pick(operations);
            await run();
          }
        });
        // The next change comes at once, a few turns later (a change notice or a refresh under
        // way), or once every list has caught up.
        const pause = rng.pick([0, 0, 5, 'caught up'] as const);
        if (pause === 'caught up') await settle(h);
        else await act(() => turns(pause));
        if (step % 10 === 0) {
          await settle(h);
          await expectListsEqualStatements(h, result.current, `seed ${seed} step ${step}`);
        }
      }
    },
  );

  it('reads everything once when a checkpoint changes more snippets than the threshold', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, updated_at) VALUES (?, ?, ?, ?)', [
      'first',
      'First',
      'active',
      TIMES[0],
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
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
    const wholeReads: string[] = [];
    vi.spyOn(db, 'getAll').mockImplementation(async (sql: string, parameters?: unknown[]) => {
      if (sql.includes("'content', f.content") && !sql.includes('json_each(?)')) {
        wholeReads.push(sql);
        await held;
      }
      return readAll(sql, parameters);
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
    expect(wholeReads.filter((sql) => sql === MAIN_LIST_SQL)).toHaveLength(1);
  });

  it('catches up on changes made while no list was mounted', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status) VALUES (?, ?, ?)', [
      's1',
      'One',
      'active',
    ]);
    const first = h.render(() => useSnippets());
    await settle(h);
    expect(first.result.current.snippets.map((s) => s.title)).toEqual(['One']);
    first.unmount();
    // Synced in while nothing listened; the cached list is still fresh by the cache's clock.
    await db.writeTransaction((tx) =>
      tx.execute('UPDATE ps_data__snippets SET data = json_set(data, ?, ?) WHERE id = ?', [
        '$.title',
        'Uno',
        's1',
      ]),
    );
    const second = h.render(() => useSnippets());
    await settle(h);
    expect(second.result.current.snippets.map((s) => s.title)).toEqual(['Uno']);
  });

  it('stays equal after the change log is pruned and after its triggers are lost', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, updated_at) VALUES (?, ?, ?, ?)', [
      's1',
      'Start',
      'active',
      TIMES[0],
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    // Enough logged changes that the rows already read are deleted on the way.
    for (let round = 0; round < 3; round += 1) {
      await act(async () => {
        await db.writeTransaction(async (tx) => {
          await tx.execute(
            `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 900)
             INSERT OR REPLACE INTO ps_data__snippets (id, data) SELECT 'p-' || (n % 300), json_object('title', 'Pass ' || ? || ' ' || n,
               'status', 'active', 'updated_at', '2025-03-01T00:00:00.000Z') FROM seq`,
            [round],
          );
        });
      });
      await settle(h);
      await expectListsEqualStatements(h, result.current, `pruned, round ${round}`);
    }
    const logged = await db.writeLock((tx) =>
      tx.get<{ n: number }>('SELECT count(*) AS n FROM temp.tavrin_snippet_changes'),
    );
    expect(logged.n).toBeLessThan(2700);

    // A lost trigger misses changes: the next read finds it gone and reads everything.
    await db.writeLock((tx) => tx.execute('DROP TRIGGER temp.tavrin_track_snippet_update'));
    await act(async () => {
      await db.execute('UPDATE snippets SET title = ?, updated_at = ? WHERE id = ?', [
        'Unseen',
        TIMES[3],
        's1',
      ]);
      await db.execute('INSERT INTO snippets (id, title, status) VALUES (?, ?, ?)', [
        's2',
        'Seen',
        'active',
      ]);
    });
    await settle(h);
    await expectListsEqualStatements(h, result.current, 'after a lost trigger');
    expect(result.current.library.snippets.find((s) => s.id === 's1')?.title).toBe('Unseen');
  });

  it('empties every list when the local data is cleared', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, is_favorite) VALUES (?, ?, ?, ?)', [
      's1',
      'One',
      'active',
      1,
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    expect(result.current.library.snippets).toHaveLength(1);
    await act(async () => {
      await db.disconnectAndClear();
    });
    await settle(h);
    await expectListsEqualStatements(h, result.current, 'after clearing');
    expect(result.current.library.snippets).toEqual([]);
    expect(result.current.byId[0]!.data).toBeNull();
  });
});
