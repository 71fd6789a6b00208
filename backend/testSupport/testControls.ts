// The one client of the stand-in's test controls (only answered in test mode), for the backend's
// own tests, the end-to-end tests and the benchmarks.
import type { RecordedEvent } from '../analytics/eventStore';
import type { OutboxMessage } from '../auth/mailer';
import type { SyncStreamStats } from '../sync/syncSession';
import type { WriteFailure } from '../testMode/writeFailures';

export interface SeededUser {
  user: { id: string; email: string };
  session: {
    access_token: string;
    refresh_token: string;
    expires_in: number;
    expires_at: number;
    token_type: string;
    user: { id: string; email: string };
  };
}

export interface SeedRequest {
  email: string;
  password: string;
  confirmed?: boolean;
  first_name?: string;
  last_name?: string;
  rows?: Record<string, unknown[]>;
}

export interface FailWritesRequest {
  count: number;
  skip?: number;
  code?: string;
  status?: number;
  message?: string;
  network?: boolean;
}

export interface OAuthRequest {
  /** The authorize address the client built, or the state of the provider page. */
  url?: string | null;
  state?: string;
  decision?: 'approve' | 'refuse';
  email?: string;
  full_name?: string;
}

export class TestControls {
  constructor(readonly baseUrl: string) {}

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.baseUrl}/__test/${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${method} /__test/${path}: ${response.status} ${text}`);
    return (text ? JSON.parse(text) : null) as T;
  }

  /** Forgets users, rows, mails, analytics and armed failures. */
  reset(): Promise<{ reset: true }> {
    return this.call('POST', 'reset');
  }

  /** Creates (or updates) a user with rows they own, signed in unless unconfirmed. */
  seed(body: SeedRequest): Promise<SeededUser> {
    return this.call('POST', 'seed', { confirmed: true, ...body });
  }

  /** Every row of a table, all users, in REST form. */
  rows<T = Record<string, unknown>>(table: string): Promise<T[]> {
    return this.call('GET', `rows/${encodeURIComponent(table)}`);
  }

  /** The next `count` REST writes (after `skip`) fail as described. */
  failWrites(body: FailWritesRequest): Promise<{ armed: WriteFailure }> {
    return this.call('POST', 'fail-writes', body);
  }

  /** Closes every open sync stream. */
  dropSync(): Promise<{ closed: number }> {
    return this.call('POST', 'drop-sync');
  }

  syncStreams(): Promise<{ userId: string; count: number }[]> {
    return this.call('GET', 'sync-streams');
  }

  /** The recent sync streams, oldest first. */
  syncLog(): Promise<SyncStreamStats[]> {
    return this.call('GET', 'sync-log');
  }

  analytics<T = RecordedEvent>(): Promise<T[]> {
    return this.call('GET', 'analytics');
  }

  /** The mails sent (to one address if given), oldest first. */
  outbox(to?: string): Promise<OutboxMessage[]> {
    return this.call('GET', to === undefined ? 'outbox' : `outbox?to=${encodeURIComponent(to)}`);
  }

  /** What the provider page would do on the person's decision: the address it sends them to. */
  oauth(provider: string, body: OAuthRequest): Promise<{ location: string }> {
    return this.call('POST', `oauth/${encodeURIComponent(provider)}`, body);
  }

  /** An access token with the given lifetime in seconds (negative: already expired). */
  token(body: {
    user_id: string;
    expires_in: number;
  }): Promise<{ access_token: string; refresh_token: string }> {
    return this.call('POST', 'token', body);
  }
}
