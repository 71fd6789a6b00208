import { SyncStreamConnectionMethod } from '@powersync/node';
import { afterEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  eventually,
  seedUser,
  startTestBackend,
  temporaryFolder,
  type TestBackend,
} from '../testSupport/harness';
import { openSyncClient, type SyncClient } from '../testSupport/syncClient';

describe('sync across a backend restart', () => {
  const folders = [temporaryFolder('tavrin-backend-'), temporaryFolder('tavrin-client-')];
  let backend: TestBackend | undefined;
  let client: SyncClient | undefined;

  afterEach(async () => {
    await client?.close();
    await backend?.close();
    for (const folder of folders) folder.remove();
  });

  it('keeps op ids, tokens and the client position, so nothing is downloaded again', async () => {
    const backendFolder = folders[0]!;
    const clientFolder = folders[1]!;
    backend = await startTestBackend({ memory: false, dataDir: backendFolder.path });
    const seeded = await seedUser(backend, {
      email: 'ada@example.com',
      rows: {
        snippets: [{ id: 's1', title: 'Before restart' }],
        folders: [{ id: 'fo1', name: 'Work' }],
      },
    });
    const storage = backendClient(backend.url);
    await storage.auth.setSession({
      access_token: seeded.session.access_token,
      refresh_token: seeded.session.refresh_token,
    });
    client = await openSyncClient({
      url: backend.url,
      supabase: storage,
      folder: clientFolder.path,
    });
    await client.connect(SyncStreamConnectionMethod.WEB_SOCKET);
    await eventually(
      () => client!.db.getAll('SELECT id FROM snippets'),
      (rows) => rows.length === 1,
    );
    const before = await backend.controls.syncLog();
    expect(before[0]!.opsSent).toBe(3);
    await client.close();
    await backend.close();

    // Same data folder, another port: the session issued before the restart still works.
    backend = await startTestBackend({ memory: false, dataDir: backendFolder.path });
    const supabase = backendClient(backend.url);
    await supabase.auth.setSession({
      access_token: seeded.session.access_token,
      refresh_token: seeded.session.refresh_token,
    });
    expect((await supabase.auth.getUser()).data.user?.id).toBe(seeded.user.id);
    await supabase.from('snippets').insert({ id: 's2', title: 'After restart' });

    client = await openSyncClient({ url: backend.url, supabase, folder: clientFolder.path });
    expect(await client.db.getAll('SELECT id FROM snippets ORDER BY id')).toEqual([{ id: 's1' }]);
    await client.connect(SyncStreamConnectionMethod.HTTP);
    await eventually(
      () => client!.db.getAll('SELECT id FROM snippets ORDER BY id'),
      (rows) => rows.length === 2,
    );
    const after = await backend.controls.syncLog();
    // Only the new row travelled, after an op id above everything from before the restart.
    expect(after[0]!.opsSent).toBe(1);
    expect(Number(Object.values(after[0]!.startPositions)[0])).toBe(3);
    const row = await client.db.get<{ title: string }>('SELECT title FROM snippets WHERE id = ?', [
      's2',
    ]);
    expect(row.title).toBe('After restart');
  });
});
