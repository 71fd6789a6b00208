import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { SyncStreamConnectionMethod } from '@powersync/common';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector } from './BackendConnector';

const session = {
  access_token: 'tok',
  expires_at: 9_999_999_999,
  user: { id: 'u1', email: 'a@b.c' },
} as unknown as Session;

function clientWithSession(): SupabaseClient {
  return {
    auth: { getSession: async () => ({ data: { session }, error: null }) },
    from: () => {
      throw new Error('no uploads expected');
    },
  } as unknown as SupabaseClient;
}

/** A sync service double that answers every stream request with the given NDJSON lines. */
function syncServiceAnswering(lines: string[]) {
  const requests: { url: string; authorization: string | null }[] = [];
  const customFetch = (async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input instanceof Request ? input.url : input);
    requests.push({ url, authorization: new Headers(init?.headers).get('authorization') });
    if (url.includes('/write-checkpoint2.json')) {
      return new Response(JSON.stringify({ data: { write_checkpoint: '1' } }), {
        headers: { 'content-type': 'application/json' },
      });
    }
    return new Response(lines.map((l) => `${l}\n`).join(''), {
      headers: { 'content-type': 'application/x-ndjson' },
    });
  }) as typeof fetch;
  return { customFetch, requests };
}

describe('sync stream through the connector', () => {
  let db: TestDatabase | undefined;
  afterEach(async () => {
    await db?.close();
    vi.restoreAllMocks();
  });

  it('opens the stream with the session token at the configured endpoint and applies a checkpoint', async () => {
    const bucket = 'user_data["u1"]';
    const service = syncServiceAnswering([
      JSON.stringify({
        checkpoint: {
          last_op_id: '1',
          write_checkpoint: null,
          buckets: [{ bucket, checksum: 7, count: 1, priority: 3 }],
        },
      }),
      JSON.stringify({
        data: {
          bucket,
          after: '0',
          next_after: '1',
          has_more: false,
          data: [
            {
              op_id: '1',
              op: 'PUT',
              object_type: 'folders',
              object_id: 'fo',
              data: JSON.stringify({ name: 'Work' }),
              checksum: 7,
              subkey: null,
            },
          ],
        },
      }),
      JSON.stringify({ checkpoint_complete: { last_op_id: '1' } }),
    ]);
    db = await openTestDatabase({ remoteOptions: { customFetch: service.customFetch } });
    vi.spyOn(console, 'debug').mockImplementation(() => {});
    await db.database.connect(new BackendConnector(clientWithSession(), 'http://sync.test'), {
      connectionMethod: SyncStreamConnectionMethod.HTTP,
      retryDelayMs: 5000,
    });
    await db.database.waitForFirstSync();
    expect(await db.database.getAll('SELECT id, name FROM folders')).toEqual([
      { id: 'fo', name: 'Work' },
    ]);
    expect(service.requests[0]).toEqual({
      url: 'http://sync.test/sync/stream',
      authorization: 'Token tok',
    });
    await db.database.disconnect();
  });

  it('keeps queued changes when the service sends a line the client rejects', async () => {
    const service = syncServiceAnswering([
      '{"checkpoint_complete":{"last_op_id":"3"}}',
      'this is not json',
    ]);
    db = await openTestDatabase({ remoteOptions: { customFetch: service.customFetch } });
    vi.spyOn(console, 'debug').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await db.database.execute('INSERT INTO tags (id, name) VALUES (?, ?)', ['t', 'queued']);
    const connector = new BackendConnector(clientWithSession(), 'http://sync.test');
    // Uploads would throw (no tables on this double); they are not what is tested here.
    vi.spyOn(connector, 'uploadData').mockRejectedValue(new Error('offline'));
    await db.database.connect(connector, {
      connectionMethod: SyncStreamConnectionMethod.HTTP,
      retryDelayMs: 5000,
    });

    await vi.waitFor(
      () => expect(db!.database.currentStatus.dataFlowStatus.downloadError).toBeDefined(),
      { timeout: 10_000 },
    );
    expect(db.database.currentStatus.hasSynced).not.toBe(true);
    expect((await db.database.get<{ n: number }>('SELECT count(*) AS n FROM ps_crud')).n).toBe(1);
    await db.database.disconnect();
  });
});
