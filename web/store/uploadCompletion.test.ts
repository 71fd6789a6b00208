// Transactions sent in one upload round leave the queue together; each still reaches the backend
// by itself and in order, and one that fails keeps itself and what follows queued.
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector, UPLOAD_READ_BYTES } from './BackendConnector';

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

describe('large changes (a long fragment typed into)', () => {
  // Two fit one read of the queue, three do not.
  const large = (index: number) => `${index}`.padEnd(0.4 * UPLOAD_READ_BYTES, 'x');
  const ids = ['b0', 'b1', 'b2', 'b3', 'b4'];

  beforeEach(async () => {
    for (const [index, id] of ids.entries())
      await db.database.execute('INSERT INTO tags (id, name) VALUES (?, ?)', [id, large(index)]);
  });

  it('a round reads and sends only what fits one read; the rest follow, in order', async () => {
    const { client, sent } = upsertOnlyClient();
    const connector = new BackendConnector(client);
    await connector.uploadData(db.database);
    // The four small entries and two large ones are within a read; a third large one is not.
    expect(sent).toEqual(['tags t1', 'folders f1', 'tags t2', 'tags t3', 'tags b0', 'tags b1']);
    expect(await queued()).toEqual(['b2', 'b3', 'b4']);
    while ((await queued()).length > 0) await connector.uploadData(db.database);
    expect(sent.slice(6)).toEqual(['tags b2', 'tags b3', 'tags b4']);
  });

  it('reads the changes once per round: taking them off the queue reads none again', async () => {
    const { client } = upsertOnlyClient();
    const reads = vi.spyOn(db.database, 'getCrudBatch');
    await new BackendConnector(client).uploadData(db.database);
    expect(reads.mock.calls).toEqual([[6]]);
  });

  it('sends a transaction larger than one read whole, by itself', async () => {
    await db.database.execute(
      `INSERT INTO tags (id, name) VALUES ${ids.map(() => '(?, ?)').join(', ')}`,
      ids.flatMap((id, index) => [`${id}-again`, large(index)]),
    );
    const { client, sent } = upsertOnlyClient();
    const connector = new BackendConnector(client);
    while ((await queued()).length > 5) await connector.uploadData(db.database);
    const before = sent.length;
    await connector.uploadData(db.database);
    expect(sent.slice(before)).toEqual(ids.map((id) => `tags ${id}-again`));
    expect(await queued()).toEqual([]);
  });
});
