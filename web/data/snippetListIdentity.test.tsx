// Cached snippet lists are refreshed by re-reading only what changed. Whatever happens to the
// tables, every cached list must equal what its whole statement gives at that moment.
import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, it, vi } from 'vitest';
import { openLibraryHarness, type LibraryHarness } from './testSupport/libraryHarness';
import { tagIdArray } from './snippetStatement';
import {
  expectListsEqualStatements,
  settle,
  TIMES,
  turns,
  useEveryList,
} from './testSupport/snippetLists';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

const FOLDERS = ['f1', 'f2', 'f3'];
// '7' is also stored as the number 7 in some id arrays, which names no tag.
const TAGS = ['t1', 't2', 't3', 't4', '7'];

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
});
