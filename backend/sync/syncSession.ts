import type { SyncHub } from './hub';
import { bucketForUser, type BucketState, type Oplog, type OplogEntry } from './oplog';
import type { WriteCheckpoints } from './writeCheckpoints';

export interface SyncStreamRequest {
  userId: string;
  clientId: string | null;
  /** The client's position per bucket ("after" op id). */
  positions: Map<string, number>;
  /** Expiry of the access token, in seconds since the epoch. */
  tokenExpiresAt: number;
}

export interface SyncSessionOptions {
  keepaliveMs: number;
  opsPerDataLine: number;
  /** A data line stops growing past this many bytes of row data (it always carries one op). */
  bytesPerDataLine: number;
  onClose?: () => void;
}

export interface SyncServices {
  oplog: Oplog;
  hub: SyncHub;
  writeCheckpoints: WriteCheckpoints;
}

export type SyncLine = Record<string, unknown>;

/** What one stream has sent so far, for the test controls' sync log. */
export interface SyncStreamStats {
  userId: string;
  clientId: string | null;
  startPositions: Record<string, string>;
  opsSent: number;
  checkpointsSent: number;
  openedAt: string;
  closedAt: string | null;
}

const PRIORITY = 3;

function opLine(entry: OplogEntry) {
  return {
    op_id: String(entry.op_id),
    op: entry.op,
    object_type: entry.object_type,
    object_id: entry.object_id,
    data: entry.data,
    checksum: entry.checksum,
    subkey: null,
  };
}

function withinBytes(ops: OplogEntry[], budget: number): OplogEntry[] {
  let used = 0;
  let count = 0;
  for (const op of ops) {
    used += op.data?.length ?? 0;
    if (count > 0 && used > budget) break;
    count += 1;
  }
  return ops.slice(0, count);
}

/**
 * One sync stream for one user: a full checkpoint with the missing operations first, then a checkpoint
 * diff whenever the user's bucket or write checkpoint changes, and keep-alive lines in between. Lines
 * are produced only as the transport asks for them, so it can respect its flow control.
 */
export class SyncSession {
  readonly stats: SyncStreamStats;
  private readonly bucket: string;
  private closed = false;
  private dirty = false;
  private wake: (() => void) | null = null;
  private readonly unsubscribe: () => void;
  private readonly lines: AsyncGenerator<SyncLine, void>;

  constructor(
    private readonly services: SyncServices,
    private readonly request: SyncStreamRequest,
    private readonly options: SyncSessionOptions,
  ) {
    this.bucket = bucketForUser(request.userId);
    this.unsubscribe = services.hub.subscribe(request.userId, () => this.signal());
    this.stats = {
      userId: request.userId,
      clientId: request.clientId,
      startPositions: Object.fromEntries(
        [...request.positions].map(([bucket, after]) => [bucket, String(after)]),
      ),
      opsSent: 0,
      checkpointsSent: 0,
      openedAt: new Date().toISOString(),
      closedAt: null,
    };
    this.lines = this.produce();
  }

  /** The next line, or null once the stream has ended. */
  async next(): Promise<SyncLine | null> {
    if (this.closed) return null;
    const result = await this.lines.next();
    // A stream that ran out of lines (the token expired) is over: let go of its subscription.
    if (result.done) this.close();
    return result.done || this.closed ? null : result.value;
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.stats.closedAt = new Date().toISOString();
    this.unsubscribe();
    this.signal();
    this.options.onClose?.();
  }

  get isClosed(): boolean {
    return this.closed;
  }

  private signal(): void {
    this.dirty = true;
    const wake = this.wake;
    this.wake = null;
    wake?.();
  }

  private snapshot(): { lastOpId: number; state: BucketState; writeCheckpoint: number | null } {
    // Read together, without awaiting in between: the store is synchronous, so this is consistent.
    return {
      lastOpId: this.services.oplog.lastOpId(),
      state: this.services.oplog.bucketState(this.bucket),
      writeCheckpoint: this.services.writeCheckpoints.current(
        this.request.userId,
        this.request.clientId,
      ),
    };
  }

  private secondsLeft(): number {
    return this.request.tokenExpiresAt - Math.floor(Date.now() / 1000);
  }

  private async *produce(): AsyncGenerator<SyncLine, void> {
    let position = this.request.positions.get(this.bucket) ?? 0;
    let sent: { state: BucketState; writeCheckpoint: number | null } | null = null;
    yield { token_expires_in: this.secondsLeft() };
    while (!this.closed) {
      this.dirty = false;
      const snapshot = this.snapshot();
      const bucketLine = {
        bucket: this.bucket,
        checksum: snapshot.state.checksum,
        count: snapshot.state.count,
        priority: PRIORITY,
      };
      const writeCheckpoint =
        snapshot.writeCheckpoint === null
          ? {}
          : { write_checkpoint: String(snapshot.writeCheckpoint) };
      const changed =
        !sent ||
        sent.state.checksum !== snapshot.state.checksum ||
        sent.state.count !== snapshot.state.count ||
        sent.writeCheckpoint !== snapshot.writeCheckpoint;
      if (changed) {
        yield sent
          ? {
              checkpoint_diff: {
                last_op_id: String(snapshot.lastOpId),
                ...writeCheckpoint,
                updated_buckets: [bucketLine],
                removed_buckets: [],
              },
            }
          : {
              checkpoint: {
                last_op_id: String(snapshot.lastOpId),
                ...writeCheckpoint,
                buckets: [bucketLine],
              },
            };
        sent = { state: snapshot.state, writeCheckpoint: snapshot.writeCheckpoint };
        while (position < snapshot.lastOpId && !this.closed) {
          const read = this.services.oplog.readOps(
            this.bucket,
            position,
            snapshot.lastOpId,
            this.options.opsPerDataLine,
          );
          const ops = withinBytes(read, this.options.bytesPerDataLine);
          // A full page (by count or by size) may have more behind it; a short one reaches the end.
          const nextAfter =
            ops.length < read.length || read.length === this.options.opsPerDataLine
              ? ops[ops.length - 1]!.op_id
              : snapshot.lastOpId;
          if (ops.length > 0) {
            this.stats.opsSent += ops.length;
            yield {
              data: {
                bucket: this.bucket,
                after: String(position),
                next_after: String(nextAfter),
                has_more: nextAfter < snapshot.lastOpId,
                data: ops.map(opLine),
              },
            };
          }
          position = nextAfter;
        }
        if (this.closed) return;
        this.stats.checkpointsSent += 1;
        yield { checkpoint_complete: { last_op_id: String(snapshot.lastOpId) } };
        continue;
      }
      const outcome = await this.waitForChange();
      if (outcome === 'keepalive') yield { token_expires_in: Math.max(0, this.secondsLeft()) };
      if (outcome === 'expired') {
        // Tells the client to fetch fresh credentials; it closes this stream and opens another.
        yield { token_expires_in: 0 };
        return;
      }
    }
  }

  private waitForChange(): Promise<'change' | 'keepalive' | 'expired'> {
    if (this.dirty || this.closed) return Promise.resolve('change');
    const untilExpiry = Math.max(0, this.secondsLeft() * 1000);
    return new Promise((resolve) => {
      const expiry = setTimeout(() => finish('expired'), Math.min(untilExpiry, 2 ** 31 - 1));
      const keepalive = setTimeout(() => finish('keepalive'), this.options.keepaliveMs);
      const finish = (outcome: 'change' | 'keepalive' | 'expired') => {
        clearTimeout(expiry);
        clearTimeout(keepalive);
        this.wake = null;
        resolve(outcome);
      };
      this.wake = () => finish('change');
    });
  }
}
