// A list's whole read joins its rows and their fragments in script; on real SQLite every list must
// come out as the snippet statement gives it, whichever way its fragments were read.
import type { AbstractPowerSyncDatabase, LockContext } from '@powersync/common';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import {
  ALL_FRAGMENTS_SQL,
  BY_FOLDER_FILTER,
  BY_ID_FILTER,
  BY_STATUS_FILTER,
  byTagsFilter,
  FAVORITES_FILTER,
  filterStatement,
  FRAGMENTS_OF_SNIPPETS_SQL,
  MAIN_LIST_FILTER,
  recordsStatement,
  SHARED_FILTER,
  STORED_FRAGMENTS_SQL,
} from './snippetStatement';
import type { SnippetStatementRow } from './snippetTypes';
import { toSnippet } from './toSnippet';
import { readWholeList } from './wholeListRead';

let db: TestDatabase;
const SNIPPETS = 300;

beforeAll(async () => {
  db = await openTestDatabase();
  await db.database.writeTransaction(async (tx) => {
    await tx.execute("INSERT INTO tags (id, name, color) VALUES ('t1', 'one', 'c')");
    for (let index = 0; index < SNIPPETS; index += 1) {
      // Inserted out of id order, with few distinct times, so the order of ties shows.
      const n = (index * 37) % SNIPPETS;
      await tx.execute(
        'INSERT INTO snippets (id, title, status, is_favorite, is_shared, folder_id, tags, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
        [
          `s${n}`,
          `title ${n}`,
          n % 4 === 0 ? 'trash' : 'active',
          n % 5 === 0 ? 1 : 0,
          n % 7 === 0 ? 1 : 0,
          n % 3 ? 'folder-a' : null,
          JSON.stringify(n % 2 ? ['t1'] : []),
          `2025-01-0${n % 4} 00:00:00`,
        ],
      );
      // Positions out of order, a tie, a missing position, and snippets with no fragment.
      const positions = [[2, 0, 1], [1, 1, 0], [null, 3], [], [5]][n % 5]!;
      for (const [slot, position] of positions.entries())
        await tx.execute(
          'INSERT INTO fragments (id, snippet_id, title, content, language, order_index) VALUES (?, ?, ?, ?, ?, ?)',
          [
            `f${n}-${slot}`,
            `s${n}`,
            slot === 1 ? null : `part ${slot}`,
            `content "${n}"\n\t${slot} é`,
            'ts',
            position,
          ],
        );
    }
    // A fragment of no stored snippet and one without a snippet are in no list.
    await tx.execute(
      "INSERT INTO fragments (id, snippet_id, content, order_index) VALUES ('lost', 'gone', 'x', 0), ('loose', NULL, 'y', 0)",
    );
  });
});

afterAll(async () => {
  await db.close();
});

/** The database, noting every statement the whole read runs. */
function notingStatements(database: AbstractPowerSyncDatabase, seen: string[]) {
  return {
    readLock: <T>(read: (reader: Pick<LockContext, 'getAll'>) => Promise<T>) =>
      database.readLock((reader) =>
        read({
          getAll: (sql: string, parameters?: unknown[]) => {
            seen.push(sql);
            return reader.getAll(sql, parameters);
          },
        } as Pick<LockContext, 'getAll'>),
      ),
  } as unknown as AbstractPowerSyncDatabase;
}

const readsFragments = (sql: string) =>
  [STORED_FRAGMENTS_SQL, ALL_FRAGMENTS_SQL, FRAGMENTS_OF_SNIPPETS_SQL].includes(sql);

describe('a list read whole', () => {
  it.each([
    ['main list', MAIN_LIST_FILTER, [], STORED_FRAGMENTS_SQL],
    ['by status', BY_STATUS_FILTER, ['trash'], FRAGMENTS_OF_SNIPPETS_SQL],
    ['by folder', BY_FOLDER_FILTER, ['folder-a'], STORED_FRAGMENTS_SQL],
    ['favourites', FAVORITES_FILTER, [], FRAGMENTS_OF_SNIPPETS_SQL],
    ['shared', SHARED_FILTER, [], FRAGMENTS_OF_SNIPPETS_SQL],
    ['by tags', byTagsFilter(1), ['t1'], FRAGMENTS_OF_SNIPPETS_SQL],
    ['one snippet', BY_ID_FILTER, ['s12'], FRAGMENTS_OF_SNIPPETS_SQL],
    ['no snippet', BY_ID_FILTER, ['nope'], undefined],
  ] as const)(
    'gives the records of the snippet statement: %s',
    async (_name, filter, parameters, fragmentsRead) => {
      const expected = (
        await db.database.getAll<SnippetStatementRow>(filterStatement(filter), [...parameters])
      ).map(toSnippet);
      const seen: string[] = [];
      const rows = await readWholeList(notingStatements(db.database, seen), filter, [
        ...parameters,
      ]);
      expect(rows.map(toSnippet)).toEqual(expected);
      expect(seen.filter(readsFragments)).toEqual(fragmentsRead ? [fragmentsRead] : []);
    },
  );

  it('joins the fragments to rows read without them before, leaving those rows as they were', async () => {
    const records = await db.database.getAll<SnippetStatementRow>(
      recordsStatement(MAIN_LIST_FILTER),
    );
    const rows = await readWholeList(db.database, MAIN_LIST_FILTER, [], records);
    expect(rows.map(toSnippet)).toEqual(
      (await db.database.getAll<SnippetStatementRow>(filterStatement(MAIN_LIST_FILTER))).map(
        toSnippet,
      ),
    );
    expect(records.every((record) => record.fragments === null)).toBe(true);
  });

  it('reads every fragment through the view when a stored row needs its conversions', async () => {
    // A title stored as a number, as another client might have synced it.
    await db.database.execute('INSERT INTO ps_data__fragments (id, data) VALUES (?, ?)', [
      'numbered',
      '{"snippet_id":"s1","title":12,"order_index":9}',
    ]);
    try {
      const seen: string[] = [];
      const rows = await readWholeList(notingStatements(db.database, seen), MAIN_LIST_FILTER, []);
      expect(rows.map(toSnippet)).toEqual(
        (await db.database.getAll<SnippetStatementRow>(filterStatement(MAIN_LIST_FILTER))).map(
          toSnippet,
        ),
      );
      expect(rows.find((row) => row.id === 's1')?.fragments).toContainEqual(
        expect.objectContaining({ id: 'numbered', title: '12' }),
      );
      expect(seen.filter(readsFragments)).toEqual([STORED_FRAGMENTS_SQL, ALL_FRAGMENTS_SQL]);
    } finally {
      await db.database.execute("DELETE FROM ps_data__fragments WHERE id = 'numbered'");
    }
  });

  it('reads one snippet’s fragments through the index', async () => {
    const plan = await db.database.getAll<{ detail: string }>(
      `EXPLAIN QUERY PLAN ${FRAGMENTS_OF_SNIPPETS_SQL}`,
      ['["s1"]'],
    );
    expect(plan.map((row) => row.detail).join(' | ')).toContain(
      'USING INDEX ps_data__fragments__snippet',
    );
  });
});
