import { authenticateSync, type SyncIdentity } from './syncAuth';
import type { SyncHub } from './hub';
import type { Oplog } from './oplog';
import { SyncSession, type SyncSessionOptions, type SyncStreamStats } from './syncSession';
import { parseStreamRequest } from './streamRequest';
import type { WriteCheckpoints } from './writeCheckpoints';

const RECENT_STREAMS = 50;

/** Opens sync sessions for either transport and remembers the recent ones for the test controls. */
export class SyncService {
  private readonly recent: SyncStreamStats[] = [];
  private readonly open = new Set<SyncSession>();

  constructor(
    readonly oplog: Oplog,
    readonly hub: SyncHub,
    readonly writeCheckpoints: WriteCheckpoints,
    private readonly secret: Buffer,
    private readonly options: SyncSessionOptions,
  ) {}

  /** Checks a request's credential; throws SyncAuthError. */
  authenticate(authorization: string | undefined): SyncIdentity {
    return authenticateSync(authorization, this.secret);
  }

  /** Starts a stream for an authenticated user; throws SyncRequestError for a malformed request. */
  openSession(identity: SyncIdentity, body: unknown): SyncSession {
    const request = parseStreamRequest(body);
    const session: SyncSession = new SyncSession(
      { oplog: this.oplog, hub: this.hub, writeCheckpoints: this.writeCheckpoints },
      {
        userId: identity.userId,
        clientId: request.clientId,
        positions: request.positions,
        tokenExpiresAt: identity.expiresAt,
      },
      { ...this.options, onClose: () => this.open.delete(session) },
    );
    this.open.add(session);
    this.recent.push(session.stats);
    if (this.recent.length > RECENT_STREAMS) this.recent.shift();
    return session;
  }

  createWriteCheckpoint(identity: SyncIdentity, clientId: string): number {
    const checkpoint = this.writeCheckpoints.create(identity.userId, clientId);
    this.hub.notify([identity.userId]);
    return checkpoint;
  }

  recentStreams(): SyncStreamStats[] {
    return this.recent.map((stats) => ({ ...stats }));
  }

  /** How many streams are open now, per user. */
  openStreams(): { userId: string; count: number }[] {
    const counts = new Map<string, number>();
    for (const session of this.open)
      counts.set(session.stats.userId, (counts.get(session.stats.userId) ?? 0) + 1);
    return [...counts].map(([userId, count]) => ({ userId, count }));
  }

  clearLog(): void {
    this.recent.length = 0;
  }
}
