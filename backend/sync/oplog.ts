import type { Sqlite } from '../store/database';
import type { StoredRow, TableSpec } from '../store/publicTables';
import { addChecksums, opChecksum } from './checksum';

export type OpType = 'PUT' | 'REMOVE' | 'MOVE' | 'CLEAR';

export interface OplogEntry {
  op_id: number;
  op: OpType;
  object_type: string | null;
  object_id: string | null;
  data: string | null;
  checksum: number;
}

export interface BucketState {
  bucket: string;
  checksum: number;
  count: number;
}

export function bucketForUser(userId: string): string {
  return `user_data[${JSON.stringify(userId)}]`;
}

/** The row's columns as the sync stream carries them: everything but `id`, in stored form. */
export function syncData(table: TableSpec, row: StoredRow): string {
  const data: Record<string, string | number | null> = {};
  for (const column of table.columns) {
    if (column.name !== 'id') data[column.name] = row[column.name] ?? null;
  }
  return JSON.stringify(data);
}

/**
 * The persistent operation log behind the sync stream: one bucket per user. Op ids come from an
 * AUTOINCREMENT key, so they keep increasing across restarts and resets. A newer operation on the same
 * row turns the older ones into MOVE operations (no data, same checksum), so a first sync downloads
 * each row once while every bucket's checksum stays the sum over all operations ever sent.
 */
export class Oplog {
  private readonly insertOp;
  private readonly setChecksum;
  private readonly supersede;
  private readonly bumpBucket;
  private readonly readBucket;
  private readonly readOpsStatement;
  private readonly sequence;

  constructor(private readonly db: Sqlite) {
    this.insertOp = db.prepare(
      'INSERT INTO sync_oplog (bucket, op, object_type, object_id, data, checksum) VALUES (?, ?, ?, ?, ?, 0)',
    );
    this.setChecksum = db.prepare('UPDATE sync_oplog SET checksum = ? WHERE op_id = ?');
    this.supersede = db.prepare(
      `UPDATE sync_oplog SET op = 'MOVE', data = NULL, object_type = NULL, object_id = NULL
       WHERE bucket = ? AND object_type = ? AND object_id = ? AND op_id < ?`,
    );
    this.bumpBucket = db.prepare(
      `INSERT INTO sync_buckets (bucket, checksum, op_count, last_op_id) VALUES (?, ?, 1, ?)
       ON CONFLICT (bucket) DO UPDATE SET checksum = ?, op_count = op_count + 1, last_op_id = excluded.last_op_id`,
    );
    this.readBucket = db.prepare('SELECT checksum, op_count FROM sync_buckets WHERE bucket = ?');
    this.readOpsStatement = db.prepare(
      `SELECT op_id, op, object_type, object_id, data, checksum FROM sync_oplog
       WHERE bucket = ? AND op_id > ? AND op_id <= ? ORDER BY op_id LIMIT ?`,
    );
    this.sequence = db.prepare("SELECT seq FROM sqlite_sequence WHERE name = 'sync_oplog'");
  }

  /** Appends the operations that one row change means for the sync stream. */
  recordChange(table: TableSpec, before: StoredRow | null, after: StoredRow | null): void {
    const owner = (row: StoredRow | null) =>
      row ? (row[table.ownerColumn] as string | null) : null;
    const beforeOwner = owner(before);
    const afterOwner = owner(after);
    if (before && beforeOwner && (!after || afterOwner !== beforeOwner || after.id !== before.id)) {
      this.append(bucketForUser(beforeOwner), 'REMOVE', table.name, String(before.id), null);
    }
    if (after && afterOwner) {
      this.append(
        bucketForUser(afterOwner),
        'PUT',
        table.name,
        String(after.id),
        syncData(table, after),
      );
    }
  }

  private append(
    bucket: string,
    op: OpType,
    objectType: string,
    objectId: string,
    data: string | null,
  ): void {
    const opId = Number(this.insertOp.run(bucket, op, objectType, objectId, data).lastInsertRowid);
    const checksum = opChecksum([opId, bucket, op, objectType, objectId, data]);
    this.setChecksum.run(checksum, opId);
    this.supersede.run(bucket, objectType, objectId, opId);
    const current = this.bucketState(bucket);
    const total = addChecksums(current.checksum, checksum);
    this.bumpBucket.run(bucket, total, opId, total);
  }

  bucketState(bucket: string): BucketState {
    const row = this.readBucket.get(bucket) as { checksum: number; op_count: number } | undefined;
    return { bucket, checksum: row?.checksum ?? 0, count: row?.op_count ?? 0 };
  }

  /** The highest op id ever handed out (0 before the first). */
  lastOpId(): number {
    const row = this.sequence.get() as { seq: number } | undefined;
    return row?.seq ?? 0;
  }

  readOps(bucket: string, after: number, upTo: number, limit: number): OplogEntry[] {
    return this.readOpsStatement.all(bucket, after, upTo, limit) as OplogEntry[];
  }

  /** Forgets every operation and bucket; op ids still continue from where they were. */
  clear(): void {
    this.db.exec(
      'DELETE FROM sync_oplog; DELETE FROM sync_buckets; DELETE FROM sync_write_checkpoints;',
    );
  }
}
