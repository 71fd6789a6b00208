import { SyncStreamConnectionMethod } from '@powersync/node';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  eventually,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';
import { openSyncClient, type SyncClient } from '../testSupport/syncClient';

const methods = [
  ['HTTP (NDJSON)', SyncStreamConnectionMethod.HTTP],
  ['web socket (RSocket with BSON)', SyncStreamConnectionMethod.WEB_SOCKET],
] as const;

describe.each(methods)('sync stream over %s', (_name, method) => {
  let backend: TestBackend;
  let client: SyncClient | undefined;

  beforeEach(async () => {
    backend = await startTestBackend({ syncKeepaliveMs: 1000 });
  });
  afterEach(async () => {
    await client?.close();
    client = undefined;
    await backend.close();
  });

  async function signedInClient(email: string, rows: Record<string, unknown[]> = {}) {
    const seeded = await seedUser(backend, { email, rows });
    const supabase = backendClient(backend.url);
    await supabase.auth.setSession({
      access_token: seeded.session.access_token,
      refresh_token: seeded.session.refresh_token,
    });
    client = await openSyncClient({ url: backend.url, supabase });
    return { seeded, supabase, client };
  }

  it('delivers the first sync and then server-side changes', async () => {
    const bea = await seedUser(backend, {
      email: 'bea@example.com',
      rows: { snippets: [{ id: 'b1', title: 'Not for Ada', is_shared: true }] },
    });
    const { seeded, supabase, client } = await signedInClient('ada@example.com', {
      snippets: [{ id: 's1', title: 'Hello', tags: ['t1'], is_favorite: true }],
      tags: [{ id: 't1', name: 'greeting', color: 'bg-blue-200' }],
    });
    await client.connect(method);
    const snippet = await eventually(
      () =>
        client.db.getOptional<Record<string, unknown>>('SELECT * FROM snippets WHERE id = ?', [
          's1',
        ]),
      (row) => row !== null,
    );
    expect(snippet).toMatchObject({
      title: 'Hello',
      tags: '["t1"]',
      is_favorite: 1,
      is_shared: 0,
      user_id: seeded.user.id,
    });
    expect(await client.db.getAll('SELECT name FROM tags')).toEqual([{ name: 'greeting' }]);
    expect(await client.db.getAll('SELECT email FROM profiles')).toEqual([
      { email: 'ada@example.com' },
    ]);

    // A change made through the REST tables (as by another device) streams in.
    const { error } = await supabase
      .from('snippets')
      .update({ title: 'Changed elsewhere' })
      .eq('id', 's1');
    expect(error).toBeNull();
    await eventually(
      () => client.db.get<{ title: string }>('SELECT title FROM snippets WHERE id = ?', ['s1']),
      (row) => row.title === 'Changed elsewhere',
    );
    await supabase
      .from('fragments')
      .insert({ id: 'f1', snippet_id: 's1', title: 'main', content: 'x', order_index: 0 });
    await supabase.from('tags').delete().eq('id', 't1');
    await eventually(
      async () => [
        await client.db.getAll('SELECT id FROM fragments'),
        await client.db.getAll('SELECT id FROM tags'),
      ],
      ([fragments, tags]) => fragments!.length === 1 && tags!.length === 0,
    );
    // Another user's rows, even shared ones and later changes to them, never reach this device.
    const beaClient = backendClient(backend.url);
    await beaClient.auth.setSession({
      access_token: bea.session.access_token,
      refresh_token: bea.session.refresh_token,
    });
    await beaClient.from('snippets').update({ title: 'Still not for Ada' }).eq('id', 'b1');
    await supabase.from('folders').insert({ id: 'marker', name: 'after Bea' });
    await eventually(
      () => client.db.getAll('SELECT id FROM folders'),
      (rows) => rows.length === 1,
    );
    expect(await client.db.getAll('SELECT id FROM snippets')).toEqual([{ id: 's1' }]);
    expect(await client.db.getAll('SELECT id FROM profiles')).toEqual([{ id: seeded.user.id }]);
  });

  it('uploads a local change and applies the checkpoint that includes it', async () => {
    const { seeded, client } = await signedInClient('bea@example.com');
    await client.connect(method);
    await eventually(() => client.db.currentStatus.hasSynced === true, Boolean);
    await client.db.execute(
      'INSERT INTO snippets (id, title, description, folder_id, tags, status, is_favorite, is_shared, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      [
        's2',
        'Local',
        '',
        null,
        '["x"]',
        'active',
        0,
        0,
        '2025-01-31T09:05:07.123Z',
        '2025-01-31T09:05:07.123Z',
      ],
    );
    // The uploaded row comes back with the owner the backend gave it.
    await eventually(
      () =>
        client.db.getOptional<{ user_id: string | null }>(
          'SELECT user_id FROM snippets WHERE id = ?',
          ['s2'],
        ),
      (row) => row?.user_id === seeded.user.id,
    );
    expect(await client.db.getAll('SELECT * FROM ps_crud')).toEqual([]);
    const rows = await backend.controls.rows<{ id: string; tags: unknown; user_id: string }>(
      'snippets',
    );
    expect(rows).toEqual([
      expect.objectContaining({ id: 's2', tags: ['x'], user_id: seeded.user.id }),
    ]);
    expect(client.uploads).toEqual(['PUT snippets s2 ok']);
  });

  it('delivers large rows, several data lines to a checkpoint', async () => {
    const content = (n: number) => `// fragment ${n}\n${'x'.repeat(600 * 1024)}`;
    const { client } = await signedInClient('big@example.com', {
      fragments: [0, 1, 2].map((n) => ({
        id: `f${n}`,
        snippet_id: 's',
        content: content(n),
        order_index: n,
      })),
    });
    await client.connect(method);
    const rows = await eventually(
      () =>
        client.db.getAll<{ id: string; content: string }>(
          'SELECT id, content FROM fragments ORDER BY id',
        ),
      (found) => found.length === 3,
    );
    expect(rows.map((row) => row.content)).toEqual([0, 1, 2].map(content));
  });

  it('ends the server side of a stream the client leaves, also when it reconnects at once', async () => {
    const { seeded, client } = await signedInClient('gil@example.com');
    await Promise.all([client.connect(method), client.connect(method)]);
    await eventually(() => client.db.currentStatus.connected, Boolean);
    const open = () => backend.controls.syncStreams();
    // The client is up on its last stream; the one it left is gone once the server saw it close.
    const streams = await eventually(
      open,
      (found) => found.length === 1 && found.every((stream) => stream.count === 1),
    );
    expect(streams).toEqual([{ userId: seeded.user.id, count: 1 }]);
    await client.db.disconnect();
    await eventually(open, (streams) => streams.length === 0);
  });

  it('refuses a token signed with another secret and opens no stream', async () => {
    const other = await startTestBackend();
    const foreign = await seedUser(other, { email: 'eve@example.com' });
    await other.close();
    client = await openSyncClient({
      url: backend.url,
      supabase: backendClient(backend.url),
      token: foreign.session.access_token,
    });
    await client.connect(method);
    await eventually(
      () => client!.db.currentStatus.dataFlowStatus.downloadError,
      (error) => error !== undefined,
    );
    expect(await backend.controls.syncStreams()).toEqual([]);
    expect(await backend.controls.syncLog()).toEqual([]);
  });

  it('resumes from its position after the stream is dropped', async () => {
    const { client, supabase } = await signedInClient('cy@example.com', {
      folders: [{ id: 'fo1', name: 'Work' }],
    });
    await client.connect(method);
    await eventually(
      () => client.db.getAll('SELECT id FROM folders'),
      (rows) => rows.length === 1,
    );
    await backend.controls.dropSync();
    await supabase.from('folders').insert({ id: 'fo2', name: 'Home' });
    await eventually(
      () => client.db.getAll('SELECT id FROM folders ORDER BY id'),
      (rows) => rows.length === 2,
    );
    const log = await backend.controls.syncLog();
    expect(log.length).toBeGreaterThanOrEqual(2);
    const [first, second] = log;
    expect(first!.startPositions).toEqual({});
    // The reconnect names the bucket and where it stopped, and gets only what is new.
    expect(Object.values(second!.startPositions).map(Number)[0]).toBeGreaterThan(0);
    expect(log.slice(1).reduce((sum, stream) => sum + stream.opsSent, 0)).toBe(1);
  });
});
