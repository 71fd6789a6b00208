import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { createClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector } from './BackendConnector';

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

async function queueLength(db: TestDatabase) {
  return (await db.database.get<{ n: number }>('SELECT count(*) AS n FROM ps_crud')).n;
}

describe('BackendConnector.uploadData', () => {
  let db: TestDatabase;
  beforeEach(async () => {
    db = await openTestDatabase();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'debug').mockImplementation(() => {});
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

  describe('BackendConnector upload refusals over HTTP', () => {
    /** The real backend client, its every request answered by `answer` (after `okFirst` successes). */
    function answeringClient(answer: () => Response | Promise<Response>, okFirst = 0) {
      const requests: { method: string; url: string }[] = [];
      const fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
        requests.push({ method: init?.method ?? 'GET', url: String(input) });
        if (requests.length <= okFirst) return new Response(null, { status: 201 });
        return answer();
      };
      const client = createClient('http://backend.test', 'anon-key', {
        auth: { persistSession: false, autoRefreshToken: false },
        global: { fetch },
      });
      return { client, requests };
    }

    const address = (url: string) => {
      const { pathname, searchParams } = new URL(url);
      const filter = [...searchParams].find(([name]) => name !== 'select');
      return filter ? `${pathname}?${filter[0]}=${filter[1]}` : pathname;
    };

    const json = (status: number, body: unknown) =>
      new Response(JSON.stringify(body), {
        status,
        headers: { 'Content-Type': 'application/json' },
      });

    it.each([
      {
        answer: 'a 413 with an HTML page',
        response: () =>
          new Response('<html><body>Request Entity Too Large</body></html>', {
            status: 413,
            statusText: 'Payload Too Large',
            headers: { 'Content-Type': 'text/html' },
          }),
        reason: '413 Payload Too Large',
      },
      {
        answer: 'a 400 with a message',
        response: () => json(400, { message: 'invalid input syntax', code: 'PGRST100' }),
        reason: 'invalid input syntax',
      },
      {
        answer: 'a 413 without a body',
        response: () => new Response('', { status: 413, statusText: 'Payload Too Large' }),
        reason: '413 Payload Too Large',
      },
      {
        answer: 'a 404 naming a missing table',
        response: () => json(404, { message: 'Could not find the table', code: 'PGRST205' }),
        reason: 'Could not find the table',
      },
      {
        answer: 'a 422 with a body that is not an error record',
        response: () => json(422, { error: 'unprocessable' }),
        reason: '422',
      },
      {
        answer: 'a 409 with a database code',
        response: () => json(409, { message: 'duplicate key', code: '23505' }),
        reason: 'duplicate key',
      },
    ])('$answer drops the change and says what was not saved', async ({ response, reason }) => {
      const { client, requests } = answeringClient(response);
      const connector = new BackendConnector(client);
      const refusals: string[] = [];
      connector.registerListener({ uploadRefused: (r) => refusals.push(r.description) });
      await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['f1', 'Work']);
      await db.database.execute(`UPDATE folders SET name = ? WHERE id = ?`, ['Play', 'f1']);

      await connector.uploadData(db.database);
      expect(refusals).toEqual([expect.stringMatching(/^Could not save "Work": /)]);
      expect(refusals[0]).toContain(reason);
      // The queue moved on to the next change.
      expect(await queueLength(db)).toBe(1);
      await connector.uploadData(db.database);
      expect(requests).toHaveLength(2);
      expect(refusals).toEqual([refusals[0], expect.stringMatching(/^Could not save "Play": /)]);
    });

    it.each([
      { status: 401, body: { message: 'JWT expired' } },
      { status: 408, body: { message: 'timeout' } },
      { status: 429, body: { message: 'slow down' } },
      { status: 500, body: { message: 'boom' } },
      { status: 502, body: '<html>Bad gateway</html>' },
      { status: 503, body: '' },
    ])(
      'a $status answer keeps the change queued for a retry, silently',
      async ({ status, body }) => {
        const { client } = answeringClient(() =>
          typeof body === 'string' ? new Response(body, { status }) : json(status, body),
        );
        const connector = new BackendConnector(client);
        const refusals: string[] = [];
        connector.registerListener({ uploadRefused: (r) => refusals.push(r.description) });
        await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['f1', 'Work']);
        await expect(connector.uploadData(db.database)).rejects.toMatchObject({
          message: expect.stringMatching(/^Could not update Supabase. Received error: /),
        });
        expect(await queueLength(db)).toBe(1);
        expect(refusals).toEqual([]);
      },
    );

    it('a network failure keeps the change queued', async () => {
      const { client } = answeringClient(() => Promise.reject(new TypeError('fetch failed')));
      const connector = new BackendConnector(client);
      await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['f1', 'Work']);
      await expect(connector.uploadData(db.database)).rejects.toBeTruthy();
      expect(await queueLength(db)).toBe(1);
    });

    it('a refused new snippet takes its fragments with it, here and on the backend', async () => {
      // The snippet is refused; everything after it is accepted.
      let calls = 0;
      const { client, requests } = answeringClient(() =>
        (calls += 1) === 1
          ? json(403, { message: 'new row violates row-level security policy', code: '42501' })
          : new Response(null, { status: 201 }),
      );
      const connector = new BackendConnector(client);
      const refusals: string[] = [];
      connector.registerListener({ uploadRefused: (r) => refusals.push(r.description) });
      await db.database.execute(`INSERT INTO snippets (id, title) VALUES (?, ?)`, ['s1', 'Notes']);
      await db.database.execute(
        `INSERT INTO fragments (id, snippet_id, title, content) VALUES (?, ?, ?, ?)`,
        ['f1', 's1', 'main.py', 'print(1)'],
      );
      while ((await queueLength(db)) > 0) await connector.uploadData(db.database);

      expect(refusals).toEqual([
        'Could not save "Notes": new row violates row-level security policy',
      ]);
      expect(await db.database.getAll('SELECT id FROM fragments')).toEqual([]);
      expect(await db.database.getAll('SELECT id FROM snippets')).toEqual([]);
      // The fragment that went up after the snippet was refused is deleted again.
      expect(requests.map((r) => `${r.method} ${address(r.url)}`)).toEqual([
        'POST /rest/v1/snippets',
        'POST /rest/v1/fragments',
        'DELETE /rest/v1/fragments?id=eq.f1',
        'DELETE /rest/v1/fragments?snippet_id=eq.s1',
        'DELETE /rest/v1/snippets?id=eq.s1',
      ]);
    });
  });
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
