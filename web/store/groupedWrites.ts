import type { AbstractPowerSyncDatabase, Transaction } from '@powersync/common';

/**
 * Runs statements one after another, each writing one row of a synced table (so each queues one
 * upload entry); `finish` commits whatever is still open.
 */
export interface GroupedWrites {
  execute(sql: string, parameters: unknown[]): Promise<void>;
  finish(): Promise<void>;
}

interface OpenGroup {
  tx: Transaction;
  openedAt: number;
  /** The upload queue's last entry before the group. */
  start: number;
  /** Statements run in the group so far. */
  statements: number;
  commit(): Promise<void>;
}

interface QueuedByGroup {
  entries: number;
  first_id: number | null;
  last_id: number | null;
  first_tx: number | null;
}

/**
 * Gives each statement's queue entry an upload transaction of its own, in order, and moves the
 * sync layer's next number past them: the queue is then what the statements would have made each
 * in its own commit. The queue is read once per group rather than after every statement, which
 * is why each statement must queue exactly one entry; a group that does not is not kept.
 */
async function numberByStatement(group: OpenGroup): Promise<void> {
  const queued = await group.tx.get<QueuedByGroup>(
    'SELECT count(*) AS entries, min(id) AS first_id, max(id) AS last_id, min(tx_id) AS first_tx FROM ps_crud WHERE id > ?',
    [group.start],
  );
  // One transaction's entries have consecutive ids, all with the sync layer's one number.
  const consecutive =
    queued.entries === 0 || queued.last_id! - queued.first_id! + 1 === queued.entries;
  if (queued.entries !== group.statements || !consecutive)
    throw new Error(
      `${group.statements} statements queued ${queued.entries} uploads; grouped statements must queue one each`,
    );
  if (queued.entries === 0) return;
  await group.tx.execute('UPDATE ps_crud SET tx_id = ? + (id - ?) WHERE id > ?', [
    queued.first_tx,
    queued.first_id,
    group.start,
  ]);
  await group.tx.execute('UPDATE ps_tx SET next_tx = ? WHERE id = 1', [
    queued.first_tx! + queued.entries,
  ]);
}

function openGroup(database: AbstractPowerSyncDatabase): Promise<OpenGroup> {
  return new Promise((resolve, reject) => {
    let release!: () => void;
    const released = new Promise<void>((done) => (release = done));
    const committed = database.writeTransaction(async (tx) => {
      const group: OpenGroup = {
        tx,
        openedAt: performance.now(),
        start: (await tx.getOptional<{ id: number }>('SELECT max(id) AS id FROM ps_crud'))?.id ?? 0,
        statements: 0,
        commit: async () => {
          release();
          await committed;
        },
      };
      resolve(group);
      await released;
      await numberByStatement(group);
    });
    // Only a failure before the group opened lands here; later ones reach `commit`.
    committed.catch(reject);
  });
}

// However slow the storage, a group stays open no longer than this.
const MAX_WINDOW_MS = 500;

/**
 * Runs many single statements in local write transactions of about `windowMs` each (longer while
 * a commit takes longer, up to half a second): one commit, not one per statement, while the
 * upload queue still holds one transaction per statement, in order. A page closed meanwhile loses
 * the open group's rows, which were not uploaded yet.
 */
export function groupedWrites(
  database: AbstractPowerSyncDatabase,
  windowMs: number,
  /**
   * Awaited before a group that ran its window is committed. A commit renumbers the group's
   * queue entries and stores its pages in one stretch of the page's thread: started after the
   * statements' own stretch it would make one block of both.
   */
  beforeCommit: () => Promise<void> = async () => {},
): GroupedWrites {
  let current: Promise<OpenGroup> | null = null;
  // How long the last commit took: a group runs at least that long, so commits take at most
  // about half the time however slow the storage is at the moment.
  let lastCommitMs = 0;

  const finish = async () => {
    const pending = current;
    current = null;
    if (!pending) return;
    const group = await pending;
    const startedAt = performance.now();
    await group.commit();
    lastCommitMs = performance.now() - startedAt;
  };

  return {
    async execute(sql, parameters) {
      current ??= openGroup(database);
      const group = await current;
      await group.tx.execute(sql, parameters);
      group.statements += 1;
      const open = performance.now() - group.openedAt;
      if (open < Math.max(windowMs, Math.min(lastCommitMs, MAX_WINDOW_MS))) return;
      await beforeCommit();
      await finish();
    },
    finish,
  };
}
