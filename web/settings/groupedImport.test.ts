// The import commits its snippet phase in groups; the upload queue, its order and the rows must be
// exactly what one commit per statement gives, on the sync layer's own tables.
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { groupedWrites } from '@/store/groupedWrites';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { readImportFile } from './importRecords';
import { importLanguageRules as rules } from './importLanguageRules';
import { IMPORT_CANCELLED_MESSAGE, runImport, type ImportProgress } from './runImport';

let nextId = 0;
vi.mock('@/data/newId', () => ({ newId: () => `id-${(nextId += 1)}` }));
vi.mock('@/data/tagColors', () => ({ randomTagColor: () => 'bg-blue-200' }));
// Each case opens two databases and commits dozens of times; slow on a loaded machine.
vi.setConfig({ testTimeout: 120_000, hookTimeout: 60_000 });

const OWNER = 'user-1';

const RECORDS = readImportFile(
  JSON.stringify(
    Array.from({ length: 24 }, (_, index) => ({
      title: `snippet ${index}`,
      folder: `Folder ${index % 3}`,
      tags: [`tag-${index % 4}`],
      created_at: '2025-01-01T00:00:00.000Z',
      fragments: Array.from({ length: index % 4 }, (_, position) => ({
        content: `${index}:${position}`,
        language: 'python',
      })),
    })),
  ),
  'tavrin',
  rules,
);

let databases: TestDatabase[] = [];

beforeEach(() => {
  databases = [];
});

afterEach(async () => {
  await Promise.all(databases.map((database) => database.close()));
});

async function freshDatabase(): Promise<AbstractPowerSyncDatabase> {
  const opened = await openTestDatabase();
  databases.push(opened);
  // A queue that already holds an earlier transaction, as a library in use would.
  await opened.database.execute("INSERT INTO tags (id, name) VALUES ('old', 'Old')");
  return opened.database;
}

/** Imports into a new database, each statement committed alone or in groups of `windowMs`. */
async function importInto(windowMs: number | null, cancelAfterDone = Infinity) {
  nextId = 0;
  const database = await freshDatabase();
  let cancel = false;
  const outcome = await runImport({
    records: RECORDS,
    ownerId: OWNER,
    existingTags: [],
    existingFolders: [],
    execute: (sql, parameters) => database.execute(sql, parameters),
    ...(windowMs === null ? {} : { openSnippetWrites: () => groupedWrites(database, windowMs) }),
    isCancelRequested: () => cancel,
    onProgress: (progress: ImportProgress) => {
      if (progress.phase === 'Importing snippets...' && progress.done >= cancelAfterDone)
        cancel = true;
    },
  }).then(
    () => 'done',
    (error: Error) => error.message,
  );
  // A write after the import takes the next upload transaction.
  await database.execute("INSERT INTO tags (id, name) VALUES ('after', 'After')");
  return { database, outcome, state: await stateOf(database) };
}

/** The queue in upload order (the connector's reads), the local rows and the next number. */
async function stateOf(database: AbstractPowerSyncDatabase) {
  const queue = await database.getAll<{ tx_id: number; data: string }>(
    'SELECT tx_id, data FROM ps_crud ORDER BY id',
  );
  const rows = await database.getAll<Record<string, unknown>>(
    `SELECT 'snippet' AS kind, id, title AS a, folder_id AS b, tags AS c FROM snippets
     UNION ALL SELECT 'fragment', id, snippet_id, content, order_index FROM fragments ORDER BY kind, id`,
  );
  const [tx] = await database.getAll<{ next_tx: number }>('SELECT next_tx FROM ps_tx');
  return { queue, rows, nextTx: tx?.next_tx };
}

async function uploadOrder(database: AbstractPowerSyncDatabase) {
  const uploaded: { transactionId: number | undefined; ids: string[] }[] = [];
  for (;;) {
    const transaction = await database.getNextCrudTransaction();
    if (!transaction) return uploaded;
    uploaded.push({
      transactionId: transaction.transactionId,
      ids: transaction.crud.map((entry) => `${entry.op} ${entry.table} ${entry.id}`),
    });
    await transaction.complete();
  }
}

describe('the import committed in groups', () => {
  it.each([
    ['each statement in a commit of its own', 0],
    ['groups of 40 ms', 40],
    ['the whole snippet phase in one commit', 1_000_000],
  ])(
    'queues one upload transaction per statement, as statements committed alone do: %s',
    async (_name, windowMs) => {
      const alone = await importInto(null);
      const grouped = await importInto(windowMs);
      expect(grouped.outcome).toBe('done');
      expect(grouped.state).toEqual(alone.state);
      // One transaction per statement: 1 old tag, 1 tag batch, 3 folders, 24 snippets, 36 fragments, 1 after.
      expect(new Set(grouped.state.queue.map((entry) => entry.tx_id)).size).toBe(66);
      const order = await uploadOrder(grouped.database);
      expect(order).toEqual(await uploadOrder(alone.database));
      expect(order.map((transaction) => transaction.ids.length)).toEqual([
        1,
        4,
        ...Array<number>(64).fill(1),
      ]);
    },
  );

  it('keeps what was written before a cancel, each statement still its own transaction', async () => {
    const alone = await importInto(null, 25);
    const grouped = await importInto(1_000_000, 25);
    expect(grouped.outcome).toBe(IMPORT_CANCELLED_MESSAGE);
    expect(alone.outcome).toBe(IMPORT_CANCELLED_MESSAGE);
    expect(grouped.state).toEqual(alone.state);
    // done counts the 4 tags and 3 folders too.
    expect(grouped.state.rows.filter((row) => row.kind === 'snippet')).toHaveLength(18);
  });

  it('commits the statements before a failing one and reports its error', async () => {
    const database = await freshDatabase();
    const writes = groupedWrites(database, 1_000_000);
    await writes.execute("INSERT INTO tags (id, name) VALUES ('a', 'A')", []);
    await expect(writes.execute('INSERT INTO no_such_table VALUES (1)', [])).rejects.toThrow(
      /no_such_table/,
    );
    await writes.execute("INSERT INTO tags (id, name) VALUES ('b', 'B')", []);
    await writes.finish();
    const tags = await database.getAll<{ id: string }>('SELECT id FROM tags ORDER BY id');
    expect(tags.map((tag) => tag.id)).toEqual(['a', 'b', 'old']);
    const queue = await database.getAll<{ tx_id: number }>('SELECT tx_id FROM ps_crud ORDER BY id');
    expect(queue.map((entry) => entry.tx_id)).toEqual([1, 2, 3]);
  });

  it('lets the page run before it commits a group that ran its window', async () => {
    const database = await freshDatabase();
    const seenBeforeCommit: string[][] = [];
    const tagIds = async () =>
      (await database.getAll<{ id: string }>('SELECT id FROM tags ORDER BY id')).map((t) => t.id);
    const writes = groupedWrites(database, 0, async () => {
      seenBeforeCommit.push(await tagIds());
    });
    await writes.execute("INSERT INTO tags (id, name) VALUES ('a', 'A')", []);
    expect(seenBeforeCommit).toEqual([['old']]);
    expect(await tagIds()).toEqual(['a', 'old']);
  });

  it('refuses to commit a group whose statements did not queue one upload each', async () => {
    const database = await freshDatabase();
    const writes = groupedWrites(database, 1_000_000);
    await writes.execute("INSERT INTO tags (id, name) VALUES ('a', 'A')", []);
    await writes.execute("INSERT INTO tags (id, name) VALUES ('b', 'B'), ('c', 'C')", []);
    await expect(writes.finish()).rejects.toThrow('2 statements queued 3 uploads');
    const tags = await database.getAll<{ id: string }>('SELECT id FROM tags ORDER BY id');
    expect(tags.map((tag) => tag.id)).toEqual(['old']);
  });
});
