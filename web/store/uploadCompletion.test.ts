// Transactions sent in one upload round leave the queue together; each still reaches the backend
// by itself and in order, and one that fails keeps itself and what follows queued.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector } from './BackendConnector';

/** A backend that takes upserts, refusing the ids in `failing` as a lost network would. */
function upsertOnlyClient(failing: ReadonlySet<string> = new Set()) {
  const sent: string[] = [];
  const client = {
    from: (table: string) => ({
      upsert: async (record: { id: string }) => {
        sent.push(`${table} ${record.id}`);
        return failing.has(record.id)
          ? { error: { message: 'TypeError: fetch failed', code: '' } }
          : { error: null };
      },
    }),
  };
  return { client: client as unknown as SupabaseClient, sent };
}

let db: TestDatabase;

beforeEach(async () => {
  db = await openTestDatabase();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
  // Three statements, three upload transactions: a tag, then a folder, then two tags at once.
  await db.database.execute(`INSERT INTO tags (id, name) VALUES ('t1', 'One')`);
  await db.database.execute(`INSERT INTO folders (id, name) VALUES ('f1', 'Work')`);
  await db.database.execute(`INSERT INTO tags (id, name) VALUES ('t2', 'Two'), ('t3', 'Three')`);
});

afterEach(async () => {
  vi.restoreAllMocks();
  await db.close();
});

const queued = async () =>
  (
    await db.database.getAll<{ id: string }>(
      "SELECT json_extract(data, '$.id') AS id FROM ps_crud ORDER BY ps_crud.id",
    )
  ).map((row) => row.id);

it('sends every queued transaction in order in one round and then empties the queue', async () => {
  const { client, sent } = upsertOnlyClient();
  await new BackendConnector(client).uploadData(db.database);
  expect(sent).toEqual(['tags t1', 'folders f1', 'tags t2', 'tags t3']);
  expect(await queued()).toEqual([]);
});

it('a failure keeps the failing transaction and those after it queued, not those sent', async () => {
  const { client, sent } = upsertOnlyClient(new Set(['t3']));
  await expect(new BackendConnector(client).uploadData(db.database)).rejects.toMatchObject({
    message: 'Could not update Supabase. Received error: TypeError: fetch failed',
  });
  expect(sent).toEqual(['tags t1', 'folders f1', 'tags t2', 'tags t3']);
  // The two-tag transaction is retried whole.
  expect(await queued()).toEqual(['t2', 't3']);
});

it('sends a transaction larger than one read of the queue whole', async () => {
  const ids = Array.from({ length: 600 }, (_, index) => `big-${index}`);
  await db.database.execute(
    `INSERT INTO tags (id, name) VALUES ${ids.map(() => '(?, ?)').join(', ')}`,
    ids.flatMap((id) => [id, id]),
  );
  const { client, sent } = upsertOnlyClient();
  const connector = new BackendConnector(client);
  // The three small transactions first, then the large one by itself.
  await connector.uploadData(db.database);
  expect(await queued()).toHaveLength(600);
  await connector.uploadData(db.database);
  expect(sent.slice(4)).toEqual(ids.map((id) => `tags ${id}`));
  expect(await queued()).toEqual([]);
});
