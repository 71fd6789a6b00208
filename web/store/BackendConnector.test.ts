import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector } from './BackendConnector';
import { openUploadDatabase, queueLength } from './testSupport/uploadDatabase';

type Call = {
  table: string;
  op: 'upsert' | 'update' | 'delete';
  record?: Record<string, unknown>;
  id?: string;
  column?: string;
};
type Answer = { error: { message: string; code?: string } | null };

/** A backend client double that records every table call and answers from a script. */
function fakeClient(answers: Answer[] = []) {
  const calls: Call[] = [];
  const next = (): Answer => answers.shift() ?? { error: null };
  const client = {
    from(table: string) {
      return {
        upsert: async (record: Record<string, unknown>) => {
          calls.push({ table, op: 'upsert', record });
          return next();
        },
        update: (record: Record<string, unknown>) => ({
          eq: async (_column: string, id: string) => {
            calls.push({ table, op: 'update', record, id });
            return next();
          },
        }),
        delete: () => ({
          eq: async (column: string, id: string) => {
            calls.push({ table, op: 'delete', id, ...(column === 'id' ? {} : { column }) });
            return next();
          },
        }),
      };
    },
    auth: {
      getSession: vi.fn(),
      onAuthStateChange: vi.fn(),
    },
  };
  return { client: client as unknown as SupabaseClient, calls, auth: client.auth };
}

describe('BackendConnector.uploadData', () => {
  let db: TestDatabase;
  beforeEach(async () => {
    db = await openUploadDatabase();
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    await db.close();
  });

  it('sends PUT as upsert with the id, PATCH as update, DELETE as delete, and turns tags text into a list', async () => {
    const { client, calls } = fakeClient();
    const connector = new BackendConnector(client, 'http://sync.test');
    await db.database.execute(
      `INSERT INTO snippets (id, title, tags, status, is_favorite) VALUES (?, ?, ?, ?, ?)`,
      ['s1', 'Hello', '["t1","t2"]', 'active', 0],
    );
    await db.database.execute(`UPDATE snippets SET tags = ?, title = ? WHERE id = ?`, [
      '["t3"]',
      'Renamed',
      's1',
    ]);
    await db.database.execute(`INSERT INTO fragments (id, snippet_id, content) VALUES (?, ?, ?)`, [
      'f1',
      's1',
      '[1]',
    ]);
    await db.database.execute(`DELETE FROM snippets WHERE id = ?`, ['s1']);

    for (let i = 0; i < 4; i += 1) await connector.uploadData(db.database);

    expect(calls).toEqual([
      {
        table: 'snippets',
        op: 'upsert',
        record: { id: 's1', title: 'Hello', tags: ['t1', 't2'], status: 'active', is_favorite: 0 },
      },
      { table: 'snippets', op: 'update', record: { tags: ['t3'], title: 'Renamed' }, id: 's1' },
      // Only snippets carry a tag list; other tables' JSON-looking text stays text.
      { table: 'fragments', op: 'upsert', record: { id: 'f1', snippet_id: 's1', content: '[1]' } },
      // A snippet's delete takes its fragments first.
      { table: 'fragments', op: 'delete', id: 's1', column: 'snippet_id' },
      { table: 'snippets', op: 'delete', id: 's1' },
    ]);
    expect(calls[0]?.record).not.toHaveProperty('user_id');
    expect(await queueLength(db)).toBe(0);
  });

  it('leaves tags that are not JSON as they stand', async () => {
    const { client, calls } = fakeClient();
    await db.database.execute(`INSERT INTO snippets (id, tags) VALUES (?, ?)`, ['s1', 'not json']);
    await new BackendConnector(client).uploadData(db.database);
    expect(calls[0]?.record?.tags).toBe('not json');
  });

  it('sends nothing while uploads are held, and everything queued once the last holder releases', async () => {
    const { client, calls } = fakeClient();
    const connector = new BackendConnector(client);
    await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?)`, ['a', 'A']);
    const releaseFirst = connector.holdUploads();
    const releaseSecond = connector.holdUploads();
    let uploaded = false;
    const upload = connector.uploadData(db.database).then(() => (uploaded = true));
    await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?)`, ['b', 'B']);
    releaseFirst();
    // Released twice by one holder: still held by the other.
    releaseFirst();
    await db.database.getAll('SELECT 1');
    expect(uploaded).toBe(false);
    expect(calls).toEqual([]);
    releaseSecond();
    await upload;
    expect(calls.map((call) => call.record?.id)).toEqual(['a', 'b']);
    expect(await queueLength(db)).toBe(0);
  });

  it('returns at once without calling the backend when nothing is queued', async () => {
    const { client, calls } = fakeClient();
    await new BackendConnector(client).uploadData(db.database);
    expect(calls).toEqual([]);
  });

  it.each([
    { code: '23505', dropped: true },
    { code: '22P02', dropped: true },
    { code: '23502', dropped: true },
    { code: '42501', dropped: true },
    { code: '42P01', dropped: false },
    { code: 'PGRST116', dropped: false },
    { code: '', dropped: false },
    { code: undefined, dropped: false },
  ])('an upload failing with code $code is dropped: $dropped', async ({ code, dropped }) => {
    const failure = { message: 'boom', ...(code === undefined ? {} : { code }) };
    const { client, calls } = fakeClient([{ error: null }, { error: failure }]);
    const connector = new BackendConnector(client);
    // One statement changing three rows is one upload transaction of three entries.
    await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?), (?, ?), (?, ?)`, [
      'a',
      'A',
      'b',
      'B',
      'c',
      'C',
    ]);
    await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?)`, ['d', 'D']);

    if (dropped) {
      await connector.uploadData(db.database);
      expect(console.error).toHaveBeenCalledWith(
        'Data upload error - discarding:',
        expect.objectContaining({ id: 'b' }),
        expect.objectContaining({ message: 'Could not update Supabase. Received error: boom' }),
      );
      // The first entry stayed sent, the third never went; the next transaction goes next.
      await connector.uploadData(db.database);
      expect(calls.map((c) => c.record?.id)).toEqual(['a', 'b', 'd']);
      expect(await queueLength(db)).toBe(0);
    } else {
      await expect(connector.uploadData(db.database)).rejects.toMatchObject({
        message: 'Could not update Supabase. Received error: boom',
        ...(code === undefined ? {} : { code }),
      });
      expect(calls.map((c) => c.record?.id)).toEqual(['a', 'b']);
      expect(await queueLength(db)).toBe(4);
    }
  });

  it('hands a network failure back to the sync client for a retry', async () => {
    const { client } = fakeClient([{ error: { message: 'TypeError: fetch failed', code: '' } }]);
    await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['f', 'Work']);
    await expect(new BackendConnector(client).uploadData(db.database)).rejects.toMatchObject({
      message: 'Could not update Supabase. Received error: TypeError: fetch failed',
    });
    expect(await queueLength(db)).toBe(1);
  });

  it.each([
    {
      refused: 'the fragment delete alone',
      answers: [{ error: { message: 'denied', code: '42501' } }],
      calls: ['delete fragments f1', 'delete fragments of s1', 'delete snippets s1'],
    },
    {
      refused: "the fragment delete and the snippet delete's own",
      answers: [
        { error: { message: 'denied', code: '42501' } },
        { error: { message: 'denied', code: '42501' } },
      ],
      // The snippet stays on the backend with its fragment.
      calls: ['delete fragments f1', 'delete fragments of s1'],
    },
  ])(
    'a snippet deleted after $refused was refused leaves no fragment without its snippet',
    async ({ answers, calls: expected }) => {
      const { client, calls } = fakeClient([{ error: null }, { error: null }, ...answers]);
      const connector = new BackendConnector(client);
      const refusals: string[] = [];
      connector.registerListener({ uploadRefused: (r) => refusals.push(r.description) });
      await db.database.execute(`INSERT INTO snippets (id, title) VALUES (?, ?)`, ['s1', 'Notes']);
      await db.database.execute(`INSERT INTO fragments (id, snippet_id) VALUES (?, ?)`, [
        'f1',
        's1',
      ]);
      // How the library deletes a snippet: its fragments, then the snippet itself.
      await db.database.execute(`DELETE FROM fragments WHERE snippet_id = ?`, ['s1']);
      await db.database.execute(`DELETE FROM snippets WHERE id = ?`, ['s1']);
      while ((await queueLength(db)) > 0) await connector.uploadData(db.database);

      const sent = calls
        .slice(2)
        .map((call) =>
          call.column ? `delete ${call.table} of ${call.id}` : `delete ${call.table} ${call.id}`,
        );
      expect(sent).toEqual(expected);
      expect(refusals).toHaveLength(answers.length);
    },
  );
});

describe('BackendConnector sessions and credentials', () => {
  const session = {
    access_token: 'tok',
    expires_at: 123,
    user: { id: 'u1', email: 'a@b.c' },
  } as unknown as Session;

  it('throws the credentials error with the word null when there is no session', async () => {
    const { client, auth } = fakeClient();
    auth.getSession.mockResolvedValue({ data: { session: null }, error: null });
    await expect(new BackendConnector(client).fetchCredentials()).rejects.toThrow(
      'Could not fetch Supabase credentials: null',
    );
  });

  it('throws the credentials error with the read error', async () => {
    const { client, auth } = fakeClient();
    auth.getSession.mockResolvedValue({
      data: { session: null },
      error: new Error('refresh failed'),
    });
    await expect(new BackendConnector(client).fetchCredentials()).rejects.toThrow(
      'Could not fetch Supabase credentials: Error: refresh failed',
    );
  });

  it('returns the sync endpoint and the access token', async () => {
    const { client, auth } = fakeClient();
    auth.getSession.mockResolvedValue({ data: { session }, error: null });
    vi.spyOn(console, 'debug').mockImplementation(() => {});
    await expect(
      new BackendConnector(client, 'http://sync.test').fetchCredentials(),
    ).resolves.toEqual({
      endpoint: 'http://sync.test',
      token: 'tok',
    });
  });

  it('announces every session, notifies initialized once, and keeps null sessions silent', async () => {
    const { client, auth } = fakeClient();
    let emit: (event: string, s: Session | null) => void = () => {};
    auth.onAuthStateChange.mockImplementation((callback: typeof emit) => {
      emit = callback;
      return { data: { subscription: { unsubscribe() {} } } };
    });
    auth.getSession.mockResolvedValue({ data: { session }, error: null });
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const connector = new BackendConnector(client);
    const started = vi.fn();
    const initialized = vi.fn();
    connector.registerListener({ sessionStarted: started, initialized });

    // Mounting twice (as development builds do) still subscribes once.
    await Promise.all([connector.init(), connector.init()]);
    await connector.init();
    expect(auth.onAuthStateChange).toHaveBeenCalledTimes(1);
    emit('TOKEN_REFRESHED', session);
    emit('SIGNED_OUT', null);

    expect(initialized).toHaveBeenCalledTimes(1);
    expect(started).toHaveBeenCalledTimes(2);
    expect(connector.currentSession).toBeNull();
    expect(console.log).toHaveBeenCalledWith('Auth state changed:', 'TOKEN_REFRESHED', 'a@b.c');
    expect(console.log).toHaveBeenCalledWith('User id', 'u1');
  });
});
