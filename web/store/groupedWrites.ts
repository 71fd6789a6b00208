import type { AbstractPowerSyncDatabase, Transaction } from '@powersync/common';

/** Runs statements one after another; `finish` commits whatever is still open. */
export interface GroupedWrites {
  execute(sql: string, parameters: unknown[]): Promise<void>;
  finish(): Promise<void>;
}

interface OpenGroup {
  tx: Transaction;
  openedAt: number;
  /** The upload queue's last entry before the group. */
  start: number;
  /** The upload transaction the sync layer gave the group's first entry. */
  firstTxId: number | null;
  /** The last queue entry of each statement that queued any, in order. */
  ends: number[];
  commit(): Promise<void>;
}

interface QueueEnd {
  id: number;
  tx_id: number;
}

async function queueEnd(tx: Transaction): Promise<QueueEnd | null> {
  return tx.getOptional<QueueEnd>('SELECT id, tx_id FROM ps_crud ORDER BY id DESC LIMIT 1');
}

/**
 * Gives each statement's queue entries an upload transaction of its own, in order, and moves the
 * sync layer's next number past them: the queue is then what the statements would have made each
 * in its own commit.
 */
async function numberByStatement(group: OpenGroup): Promise<void> {
  if (group.firstTxId === null) return;
  await group.tx.execute(
    'UPDATE ps_crud SET tx_id = ? + (SELECT count(*) FROM json_each(?) WHERE value < ps_crud.id) WHERE id > ?',
    [group.firstTxId, JSON.stringify(group.ends), group.start],
  );
  await group.tx.execute('UPDATE ps_tx SET next_tx = ? WHERE id = 1', [
    group.firstTxId + group.ends.length,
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
        start: (await queueEnd(tx))?.id ?? 0,
        firstTxId: null,
        ends: [],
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
      const end = await queueEnd(group.tx);
      if (end && end.id > (group.ends.at(-1) ?? group.start)) {
        group.firstTxId ??= end.tx_id;
        group.ends.push(end.id);
      }
      const open = performance.now() - group.openedAt;
      if (open >= Math.max(windowMs, Math.min(lastCommitMs, MAX_WINDOW_MS))) await finish();
    },
    finish,
  };
}
