// Stored fragment rows decoded in script must be exactly what the fragments view gives on real
// SQLite; a row the view would convert is left to the view.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { fragmentRowsFromData, type StoredFragmentData } from './fragmentRowsFromData';
import { ALL_FRAGMENTS_SQL, STORED_FRAGMENTS_SQL } from './snippetStatement';

let db: TestDatabase;

beforeAll(async () => {
  db = await openTestDatabase();
});

afterAll(async () => {
  await db.close();
});

const full = (fields: Record<string, unknown>) =>
  JSON.stringify({
    snippet_id: 's1',
    title: 'T',
    content: 'c',
    language: 'ts',
    order_index: 1,
    created_at: '2025-01-01',
    updated_at: '2025-01-02',
    ...fields,
  });

describe('stored fragment rows decoded in script', () => {
  it.each([
    ['every column as text and a whole position', full({}), true],
    [
      'escapes, tabs, quotes, accents and emoji',
      full({ content: 'a\n\t"q" é 😀 \\ \u2028' }),
      true,
    ],
    ['a surrogate pair written as escapes', '{"content":"\\ud83d\\ude00"}', true],
    ['columns missing or NULL', '{"title":null}', true],
    ['no JSON object at all (NULL)', null, true],
    ['an empty object', '{}', true],
    ['a position written as 3.0', '{"order_index":3.0}', true],
    ['a position written as 1e2', '{"order_index":1e2}', true],
    ['a position of -0', '{"order_index":-0}', true],
    ['keys the view does not read', full({ user_id: 'u', extra: { a: 1 } }), true],
    ['a number where text belongs', full({ title: 12 }), false],
    ['true where text belongs', full({ language: true }), false],
    ['an object where text belongs', full({ content: { a: 1 } }), false],
    ['text where the position belongs', full({ order_index: '3' }), false],
    ['a fractional position', full({ order_index: 1.5 }), false],
    ['a position beyond safe integers', '{"order_index":12345678901234567890}', false],
    ['a lone surrogate escape', '{"content":"a\\ud800b"}', false],
    ['an array instead of an object', '[1,2]', false],
  ])('%s', async (_name, data, decoded) => {
    await db.database.execute('DELETE FROM ps_data__fragments');
    await db.database.execute('INSERT INTO ps_data__fragments (id, data) VALUES (?, ?), (?, ?)', [
      'plain',
      full({}),
      'case',
      data,
    ]);
    const stored = await db.database.getAll<StoredFragmentData>(STORED_FRAGMENTS_SQL);
    const rows = fragmentRowsFromData(stored);
    if (!decoded) {
      expect(rows).toBeNull();
      return;
    }
    expect(rows).toEqual(await db.database.getAll(ALL_FRAGMENTS_SQL));
  });
});
