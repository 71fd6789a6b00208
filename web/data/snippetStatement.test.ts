// The sorted lists order their snippet rows before adding the fragments' text; on real SQLite the
// rows and their order, ties included, must be those of the plain statement sorting everything.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import {
  BY_FOLDER_FILTER,
  BY_ID_FILTER,
  BY_STATUS_FILTER,
  byTagsFilter,
  FAVORITES_FILTER,
  filterStatement,
  MAIN_LIST_FILTER,
  recordsStatement,
  SHARED_FILTER,
  type SnippetFilter,
} from './snippetStatement';

let db: TestDatabase;

beforeAll(async () => {
  db = await openTestDatabase();
  const database = db.database;
  await database.execute(
    "INSERT INTO tags (id, name, color) VALUES ('t1', 'one', 'c'), ('t2', 'two', 'c')",
  );
  for (let index = 0; index < 60; index += 1) {
    // Inserted out of id order, with few distinct times, so the order of ties shows.
    const n = (index * 37) % 60;
    await database.execute(
      'INSERT INTO snippets (id, title, status, is_favorite, is_shared, folder_id, tags, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
      [
        `s${n}`,
        `title ${n}`,
        ['active', 'trash', 'archived'][n % 3],
        n % 4 === 0 ? 1 : 0,
        n % 5 === 0 ? 1 : 0,
        n % 2 ? 'folder-a' : null,
        JSON.stringify(n % 3 ? ['t1'] : ['t2', 't1']),
        `2025-01-0${n % 4} 00:00:00`,
      ],
    );
    for (const order of [2, 0, 1].slice(0, n % 4))
      await database.execute(
        'INSERT INTO fragments (id, snippet_id, title, content, order_index) VALUES (?, ?, ?, ?, ?)',
        [`f${n}-${order}`, `s${n}`, `part ${order}`, `content ${n} ${order}`.repeat(50), order],
      );
  }
});

afterAll(async () => {
  await db.close();
});

/** The statement as it reads without the inner sort: every row sorted with its fragments. */
function sortedWhole(columnsOf: (filter: SnippetFilter) => string, filter: SnippetFilter) {
  const columns = columnsOf(BY_ID_FILTER).replace(/ FROM snippets s WHERE s\.id = \?$/, '');
  return `${columns} FROM snippets s WHERE ${filter.where} ORDER BY ${filter.orderBy}`;
}

describe('the sorted list statements', () => {
  it.each([
    ['main list', MAIN_LIST_FILTER, []],
    ['by status', BY_STATUS_FILTER, ['archived']],
    ['by folder', BY_FOLDER_FILTER, ['folder-a']],
    ['favourites', FAVORITES_FILTER, []],
    ['shared', SHARED_FILTER, []],
    ['by tags', byTagsFilter(2), ['t2', 'nope']],
  ] as const)(
    'give the rows and order of the whole sorted statement: %s',
    async (_name, filter, parameters) => {
      for (const columnsOf of [filterStatement, recordsStatement]) {
        const statement = columnsOf(filter);
        expect(statement).toContain('LIMIT -1');
        const rows = await db.database.getAll(statement, [...parameters]);
        expect(rows.length).toBeGreaterThan(5);
        expect(rows).toEqual(
          await db.database.getAll(sortedWhole(columnsOf, filter), [...parameters]),
        );
      }
    },
  );

  it('sorts the snippet rows alone, before their fragments are read', async () => {
    const plan = await db.database.getAll<{ detail: string }>(
      `EXPLAIN QUERY PLAN ${filterStatement(MAIN_LIST_FILTER)}`,
    );
    const details = plan.map((row) => row.detail);
    // The only sort outside the fragments' own ordering is inside the snippet rows' co-routine.
    expect(details.slice(0, 3)).toEqual([
      'CO-ROUTINE s',
      'SCAN ps_data__snippets',
      'USE TEMP B-TREE FOR ORDER BY',
    ]);
    expect(details.at(-1)).not.toBe('USE TEMP B-TREE FOR ORDER BY');
  });
});
