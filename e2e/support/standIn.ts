// Talks to the stand-in backend's test controls (only present in test mode).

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

export class StandIn {
  constructor(readonly baseUrl: string) {}

  private async call<T>(method: string, path: string, body?: unknown): Promise<T> {
    const response = await fetch(`${this.baseUrl}/__test/${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok)
      throw new Error(`${method} /__test/${path}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return (text ? JSON.parse(text) : null) as T;
  }

  reset(): Promise<void> {
    return this.call('POST', 'reset');
  }

  seed(body: {
    email: string;
    password: string;
    confirmed?: boolean;
    first_name?: string;
    last_name?: string;
    rows?: Record<string, Record<string, unknown>[]>;
  }): Promise<SeededUser> {
    return this.call('POST', 'seed', { confirmed: true, ...body });
  }

  rows<T = Record<string, unknown>>(table: string): Promise<T[]> {
    return this.call('GET', `rows/${table}`);
  }

  failWrites(body: {
    count: number;
    code?: string;
    status?: number;
    message?: string;
    network?: boolean;
    skip?: number;
  }): Promise<void> {
    return this.call('POST', 'fail-writes', body);
  }

  dropSync(): Promise<void> {
    return this.call('POST', 'drop-sync');
  }

  syncStreams(): Promise<{ userId: string; count: number }[]> {
    return this.call('GET', 'sync-streams');
  }

  analytics<T = Record<string, unknown>>(): Promise<T[]> {
    return this.call('GET', 'analytics');
  }
}

/** Polls until the check passes or the time is up; returns the last value. */
export async function eventually<T>(
  read: () => Promise<T>,
  accept: (value: T) => boolean,
  timeoutMs = 20_000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (!accept(value)) {
    if (Date.now() > deadline) throw new Error(`Timed out; last value: ${JSON.stringify(value)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
    value = await read();
  }
  return value;
}
