import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { eventually, seedUser, startTestBackend, type TestBackend } from '../testSupport/harness';
import { connectRSocketSync, type RSocketSyncConnection } from '../testSupport/rsocketClient';

describe('web-socket sync stream', () => {
  let backend: TestBackend;
  let connection: RSocketSyncConnection | undefined;
  beforeEach(async () => {
    backend = await startTestBackend({ syncKeepaliveMs: 200 });
  });
  afterEach(async () => {
    connection?.close();
    connection = undefined;
    await backend.close();
  });

  const openStreams = () => backend.controls.syncStreams();

  it('lets go of a stream that ends by itself when the token runs out', async () => {
    const { user } = await seedUser(backend, {
      email: 'ada@example.com',
      rows: { folders: [{ id: 'fo1', name: 'Work' }] },
    });
    const { access_token } = await backend.controls.token({
      user_id: user.id,
      expires_in: 2,
    });
    connection = await connectRSocketSync(backend.url, access_token);
    const { lines, error } = await connection.stream({
      buckets: [],
      client_id: 'c1',
      raw_data: true,
    });
    expect(error).toBeNull();
    expect(lines.some((line) => 'checkpoint_complete' in line)).toBe(true);
    expect(lines.at(-1)).toEqual({ token_expires_in: 0 });
    // The connection is still open, but nothing of the ended stream is left on the server.
    expect(await openStreams()).toEqual([]);
    expect(await backend.controls.dropSync()).toEqual({ closed: 0 });
    const log = await backend.controls.syncLog();
    expect(log).toEqual([expect.objectContaining({ closedAt: expect.any(String) })]);
  });

  it('ends streams that are dropped or refused without leaving any open', async () => {
    const { session } = await seedUser(backend, { email: 'bea@example.com' });
    connection = await connectRSocketSync(backend.url, session.access_token);
    const dropped = connection.stream({ buckets: [], client_id: 'c1', raw_data: true });
    await eventually(openStreams, (streams) => streams.length === 1);
    expect(await backend.controls.dropSync()).toEqual({ closed: 1 });
    expect((await dropped).error).toBeNull();
    expect(await openStreams()).toEqual([]);

    const refused = await connection.stream({ buckets: [{ name: 'x', after: 'abc' }] });
    expect(refused.error?.message).toContain('PSYNC_S2002');
    expect(await openStreams()).toEqual([]);
  });
});
