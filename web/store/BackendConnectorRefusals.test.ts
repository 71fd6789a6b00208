import { createClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TestDatabase } from '@/testSupport/nodeDatabase';
import { BackendConnector } from './BackendConnector';
import { openUploadDatabase, queueLength } from './testSupport/uploadDatabase';

describe('BackendConnector upload refusals over HTTP', () => {
  let db: TestDatabase;
  beforeEach(async () => {
    db = await openUploadDatabase();
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    await db.close();
  });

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
  ])('a $status answer keeps the change queued for a retry, silently', async ({ status, body }) => {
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
  });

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
