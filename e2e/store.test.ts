import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { SYNCED_TABLES } from '../web/store/appSchema';
import { storedFileLock } from '../web/store/removeStoredFile';
import { pageExecute, pageSql, signInByStorage } from './support/appPage';
import { openPage } from './support/browser';
import { eventually, StandIn, type SeededUser } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);

const NOW = '2025-01-31T09:05:07.123Z';

const ROWS = {
  snippets: [
    {
      id: 's-1',
      title: 'First',
      description: 'd',
      folder_id: 'fo-1',
      tags: ['t-1'],
      context: null,
      created_at: NOW,
      updated_at: NOW,
      status: 'active',
      is_favorite: 1,
      is_shared: 0,
    },
  ],
  folders: [{ id: 'fo-1', name: 'Work', icon: '📁', parent_id: null }],
  fragments: [
    {
      id: 'fr-1',
      snippet_id: 's-1',
      title: 'Main',
      content: 'echo hi',
      language: 'bash',
      order_index: 0,
      created_at: NOW,
      updated_at: NOW,
    },
  ],
  tags: [{ id: 't-1', name: 'shell', color: 'bg-blue-200' }],
  user_settings: [
    {
      id: 'us-1',
      llm_provider: 'openai',
      default_language: 'python',
      lowercase_tags: 1,
      tag_delimiter: '-',
      created_at: NOW,
      updated_at: NOW,
    },
  ],
  api_usage: [
    {
      id: 'au-1',
      provider: 'openai',
      model_id: 'gpt',
      usage_date: '2025-01-31',
      call_count: 3,
      token_count: 900,
      created_at: NOW,
      updated_at: NOW,
    },
  ],
  profiles: [
    {
      first_name: 'Ada',
      last_name: 'Lovelace',
      email: 'ada@example.com',
      created_at: NOW,
      updated_at: NOW,
    },
  ],
};

async function countLocal(page: Page, table: string): Promise<number> {
  const [row] = await pageSql<{ n: number }>(page, `SELECT count(*) AS n FROM ${table}`);
  return row?.n ?? 0;
}

/**
 * Reloads the page without its session, so nothing streams afterwards: what the page then holds
 * came from its own storage. Waits until the table holds its one row again.
 */
async function reloadWithoutSession(page: Page, table = 'snippets'): Promise<void> {
  await page.evaluate(() => localStorage.removeItem('tavrin_auth_token'));
  await page.reload();
  await eventually(
    () => countLocal(page, table),
    (n) => n === 1,
    10_000,
  );
}

describe('local store against the stand-in backend', () => {
  const suite = browserForSuite();
  let seeded: SeededUser;

  async function openSignedIn(): Promise<Page> {
    await standIn.reset();
    seeded = await standIn.seed({
      email: 'ada@example.com',
      password: 'correct horse battery',
      rows: ROWS,
    });
    const { page } = await openPage(suite.browser);
    await signInByStorage(page, baseUrl, seeded);
    await page.goto(`${baseUrl}/app`);
    await eventually(
      () => countLocal(page, 'snippets'),
      (n) => n === 1,
    );
    return page;
  }

  it('streams the signed-in user’s rows of all seven tables into the local database', async () => {
    const page = await openSignedIn();
    for (const table of SYNCED_TABLES) {
      await eventually(
        () => countLocal(page, table),
        (n) => n === 1,
      );
    }
    const [snippet] = await pageSql(page, `SELECT title, tags, is_favorite, user_id FROM snippets`);
    expect(snippet).toEqual({
      title: 'First',
      tags: '["t-1"]',
      is_favorite: 1,
      user_id: seeded.user.id,
    });
  });

  it('uploads a local insert, update and delete in order', async () => {
    const page = await openSignedIn();
    await pageExecute(
      page,
      `INSERT INTO snippets (id, title, tags, status, is_favorite, is_shared) VALUES (?, ?, ?, ?, ?, ?)`,
      ['s-2', 'Second', '["t-1"]', 'active', 0, 0],
    );
    await pageExecute(page, `UPDATE snippets SET title = ? WHERE id = ?`, [
      'Second, renamed',
      's-2',
    ]);
    await pageExecute(page, `INSERT INTO folders (id, name, user_id) VALUES (?, ?, ?)`, [
      'fo-2',
      'Temp',
      seeded.user.id,
    ]);
    await pageExecute(page, `DELETE FROM folders WHERE id = ?`, ['fo-2']);

    const snippets = await eventually(
      () => standIn.rows<{ id: string; title: string; tags: unknown; user_id: string }>('snippets'),
      (rows) => rows.some((r) => r.id === 's-2' && r.title === 'Second, renamed'),
    );
    const uploaded = snippets.find((r) => r.id === 's-2')!;
    // The backend keeps tags as a list and gives the snippet its owner.
    expect(uploaded.tags).toEqual(['t-1']);
    expect(uploaded.user_id).toBe(seeded.user.id);
    await eventually(
      () => standIn.rows<{ id: string }>('folders'),
      (rows) => !rows.some((r) => r.id === 'fo-2'),
    );
    await eventually(
      () => countLocal(page, 'ps_crud'),
      (n) => n === 0,
    );
  });

  it('drops a transaction whose second entry is refused as a duplicate and sends the next', async () => {
    const page = await openSignedIn();
    await standIn.failWrites({
      count: 1,
      skip: 1,
      code: '23505',
      status: 409,
      message: 'duplicate key value violates unique constraint',
    });
    // One statement, three rows: one upload transaction of three entries.
    await pageExecute(
      page,
      `INSERT INTO tags (id, name, color, user_id) VALUES (?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?)`,
      [
        'ta',
        'a',
        'bg-blue-200',
        seeded.user.id,
        'tb',
        'b',
        'bg-blue-200',
        seeded.user.id,
        'tc',
        'c',
        'bg-blue-200',
        seeded.user.id,
      ],
    );
    await pageExecute(page, `INSERT INTO tags (id, name, color, user_id) VALUES (?, ?, ?, ?)`, [
      'td',
      'd',
      'bg-pink-200',
      seeded.user.id,
    ]);
    const tags = await eventually(
      () => standIn.rows<{ id: string }>('tags'),
      (rows) => rows.some((r) => r.id === 'td'),
    );
    expect(tags.map((t) => t.id).sort()).toEqual(['t-1', 'ta', 'td']);
    await eventually(
      () => countLocal(page, 'ps_crud'),
      (n) => n === 0,
    );
  });

  it.each([
    { refused: 'the fragment delete', count: 1, kept: [] as string[] },
    // Also the snippet's own delete: the backend keeps the snippet with its fragment.
    { refused: 'the fragment delete and the snippet delete', count: 2, kept: ['fr-1'] },
  ])(
    'a snippet deleted after $refused was refused leaves no fragment without its snippet, there or here',
    async ({ count, kept }) => {
      const page = await openSignedIn();
      await eventually(
        () => countLocal(page, 'fragments'),
        (n) => n === 1,
      );
      await standIn.failWrites({ count, code: '42501', message: 'permission denied' });
      // How the library deletes a snippet: its fragments, then the snippet itself.
      await pageExecute(page, 'DELETE FROM fragments WHERE snippet_id = ?', ['s-1']);
      await pageExecute(page, 'DELETE FROM snippets WHERE id = ?', ['s-1']);
      await eventually(
        () => countLocal(page, 'ps_crud'),
        (n) => n === 0,
        30_000,
      );
      const backendFragments = await standIn.rows<{ id: string }>('fragments');
      expect(backendFragments.map((row) => row.id)).toEqual(kept);
      expect((await standIn.rows<{ id: string }>('snippets')).length).toBe(kept.length);
      // What the backend kept comes back here with the next checkpoint.
      await eventually(
        async () =>
          (await pageSql<{ id: string }>(page, 'SELECT id FROM fragments')).map((row) => row.id),
        (ids) => JSON.stringify(ids) === JSON.stringify(kept),
        30_000,
      );
      expect(await countLocal(page, 'snippets')).toBe(kept.length);
    },
  );

  it('retries a transaction after a transient failure', async () => {
    const page = await openSignedIn();
    // A server-side failure without a database code: not one that dropping could fix.
    await standIn.failWrites({ count: 1, code: '', status: 503, message: 'Service Unavailable' });
    const written = Date.now();
    await pageExecute(page, `UPDATE snippets SET title = ? WHERE id = ?`, ['After retry', 's-1']);
    await eventually(
      () => standIn.rows<{ id: string; title: string }>('snippets'),
      (rows) => rows.some((r) => r.id === 's-1' && r.title === 'After retry'),
      30_000,
    );
    // The sync client waits its retry delay (5 s, with a little jitter) before the second attempt.
    expect(Date.now() - written).toBeGreaterThan(4000);
  });

  it('leaves exactly one stream after two quick session reports', async () => {
    const page = await openSignedIn();
    await page.evaluate(() => {
      const hooks = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__: {
            connector: { currentSession: unknown; updateSession(s: unknown): void };
            database: {
              registerListener(l: { statusChanged(s: { connected: boolean }): void }): void;
            };
          };
          __reconnected?: boolean;
        }
      ).__TAVRIN_TEST_HOOKS__;
      // Each report reconnects: the page is settled once it was down and is up again.
      let wasDown = false;
      hooks.database.registerListener({
        statusChanged: (status) => {
          if (!status.connected) wasDown = true;
          else if (wasDown) (globalThis as { __reconnected?: boolean }).__reconnected = true;
        },
      });
      const session = hooks.connector.currentSession;
      hooks.connector.updateSession(session);
      hooks.connector.updateSession(session);
    });
    await expect
      .poll(() => page.evaluate(() => (globalThis as { __reconnected?: boolean }).__reconnected), {
        timeout: 30_000,
      })
      .toBe(true);
    // The stream that was replaced is gone once the stand-in has seen it close.
    const streams = await eventually(
      () => standIn.syncStreams(),
      (s) => s.length > 0 && s.every((stream) => stream.count === 1),
    );
    expect(streams, JSON.stringify(streams)).toEqual([{ userId: seeded.user.id, count: 1 }]);
  });

  it('disconnectAndClear empties every table and the queue, changes made offline included', async () => {
    const page = await openSignedIn();
    await page.context().setOffline(true);
    await pageExecute(page, `INSERT INTO snippets (id, title, tags, status) VALUES (?, ?, ?, ?)`, [
      's-off',
      'Offline',
      '[]',
      'active',
    ]);
    expect(await countLocal(page, 'ps_crud')).toBeGreaterThan(0);
    await page.evaluate(async () => {
      const hooks = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__: { database: { disconnectAndClear(): Promise<void> } };
        }
      ).__TAVRIN_TEST_HOOKS__;
      await hooks.database.disconnectAndClear();
    });
    for (const table of [...SYNCED_TABLES, 'ps_crud']) {
      expect(await countLocal(page, table)).toBe(0);
    }
    await page.context().setOffline(false);
  });

  it('takes, inside a transaction, the lock that the clear waits for', async () => {
    const page = await openSignedIn();
    const held = await page.evaluate(async () => {
      const hooks = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__: {
            database: {
              writeLock<T>(
                fn: (tx: { execute(sql: string): Promise<unknown> }) => Promise<T>,
              ): Promise<T>;
            };
          };
        }
      ).__TAVRIN_TEST_HOOKS__;
      return hooks.database.writeLock(async (tx) => {
        await tx.execute('BEGIN IMMEDIATE');
        try {
          const { held } = await navigator.locks.query();
          return (held ?? []).map((lock) => lock.name);
        } finally {
          await tx.execute('ROLLBACK');
        }
      });
    });
    expect(held).toContain(storedFileLock('tavrin3.db'));
  });

  it('keeps the local data across a reload', async () => {
    const page = await openSignedIn();
    await eventually(
      () => countLocal(page, 'fragments'),
      (n) => n === 1,
    );
    await reloadWithoutSession(page);
    expect(await countLocal(page, 'fragments')).toBe(1);
    // A file that has pages keeps its size on reopening; a new one is made with 16 KiB pages.
    expect(await pageSql<{ page_size: number }>(page, 'PRAGMA page_size')).toEqual([
      { page_size: 16384 },
    ]);
  });

  it('reads a long text written over many pages back whole from storage after a reload', async () => {
    const page = await openSignedIn();
    // Each version spans dozens of pages, in the row and again in its upload entry; every page of
    // each commit must reach storage as SQLite wrote it.
    const versions = ['a', 'b', 'c'].map((mark, version) =>
      Array.from({ length: 20_000 }, (_, line) => `${mark}${line} of version ${version}`).join(
        '\n',
      ),
    );
    for (const text of versions)
      await pageExecute(page, "UPDATE fragments SET content = ? WHERE id = 'fr-1'", [text]);
    await reloadWithoutSession(page, 'fragments');
    expect(await pageSql(page, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
    const [row] = await pageSql<{ content: string }>(
      page,
      "SELECT content FROM fragments WHERE id = 'fr-1'",
    );
    expect(row?.content === versions[2]).toBe(true);
  });

  it('keeps a text holding NUL characters whole: stored, uploaded and read after a reload', async () => {
    const page = await openSignedIn();
    const text = 'before\0between\0 é€😀 after';
    await pageExecute(page, "UPDATE fragments SET content = ? WHERE id = 'fr-1'", [text]);
    const uploaded = await eventually(
      () => standIn.rows<{ id: string; content: string }>('fragments'),
      (rows) => rows.some((r) => r.id === 'fr-1' && r.content !== 'echo hi'),
    );
    expect(uploaded.find((r) => r.id === 'fr-1')?.content).toBe(text);
    await reloadWithoutSession(page, 'fragments');
    expect(await pageSql(page, "SELECT content FROM fragments WHERE id = 'fr-1'")).toEqual([
      { content: text },
    ]);
  });

  it('reads the pages another tab changed fresh, though this tab had read them ahead', async () => {
    const page = await openSignedIn();
    // Without a session nothing streams: only the two tabs write.
    await reloadWithoutSession(page);
    // About a hundred pages of rows, so that reading them all reads runs of neighbouring blocks.
    await pageExecute(
      page,
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
       INSERT INTO fragments (id, snippet_id, title, content, language, order_index, created_at, updated_at)
       SELECT 'fr-bulk-' || i, 's-1', 'bulk', printf('%04d ', i) || hex(randomblob(1000)), 'text', i, ?, ?
       FROM n`,
      [NOW, NOW],
    );
    const contents = (reader: Page) =>
      pageSql<{ id: string; head: string; length: number }>(
        reader,
        'SELECT id, substr(content, 1, 12) AS head, length(content) AS length FROM fragments ORDER BY id',
      );
    const runReads = () =>
      page.evaluate(() => (globalThis as unknown as { __runReads: number }).__runReads);
    await page.addInitScript(() => {
      const scope = globalThis as unknown as { __runReads: number };
      scope.__runReads = 0;
      const getAll = IDBObjectStore.prototype.getAll;
      IDBObjectStore.prototype.getAll = function (...args) {
        if (this.name === 'blocks') scope.__runReads += 1;
        return getAll.apply(this, args);
      };
    });
    // A reload empties the engine's page cache: the rows come back through the read-ahead.
    await page.reload();
    const before = await contents(page);
    expect(before).toHaveLength(401);
    expect(await runReads()).toBeGreaterThan(0);

    const other = await page.context().newPage();
    await other.goto(`${baseUrl}/app`);
    const changed = ['fr-bulk-1', 'fr-bulk-200', 'fr-bulk-400'];
    for (const id of changed)
      await pageExecute(other, 'UPDATE fragments SET content = ? WHERE id = ?', [
        `changed ${id}`,
        id,
      ]);
    await pageExecute(other, "DELETE FROM fragments WHERE id = 'fr-bulk-300'");

    const expected = before
      .filter(({ id }) => id !== 'fr-bulk-300')
      .map((row) =>
        changed.includes(row.id)
          ? {
              id: row.id,
              head: `changed ${row.id}`.slice(0, 12),
              length: `changed ${row.id}`.length,
            }
          : row,
      );
    expect(await contents(page)).toEqual(expected);
    expect(await pageSql(page, 'PRAGMA integrity_check')).toEqual([{ integrity_check: 'ok' }]);
    await other.close();
  });

  it('runs a statement kept from an earlier run as a new one: after a failed run and with a value left out', async () => {
    const page = await openSignedIn();
    await pageExecute(page, 'CREATE TEMP TABLE kept_check (id TEXT PRIMARY KEY, note TEXT)');
    const runs: string[] = [];
    for (const values of [
      ['a', 'first'],
      ['a', 'the same id again'],
      ['b', 'second'],
      ['c', undefined],
    ]) {
      runs.push(
        await pageExecute(page, 'INSERT INTO kept_check (id, note) VALUES (?, ?)', values).then(
          () => 'ok',
          (error: Error) => (error.message.includes('UNIQUE') ? 'unique' : error.message),
        ),
      );
    }
    expect(runs).toEqual(['ok', 'unique', 'ok', 'ok']);
    expect(await pageSql(page, 'SELECT id, note FROM kept_check ORDER BY id')).toEqual([
      { id: 'a', note: 'first' },
      { id: 'b', note: 'second' },
      { id: 'c', note: null },
    ]);
  });

  it.each([
    ['text that is not JSON', '{not json'],
    ['a record without tokens', JSON.stringify({ user: { id: 'x' }, expires_at: 1 })],
  ])('treats a stored session of %s as signed out without crashing', async (_label, stored) => {
    const opened = await openPage(suite.browser);
    const { page } = opened;
    await page.goto(`${baseUrl}/auth`);
    await page.evaluate((value) => localStorage.setItem('tavrin_auth_token', value), stored);
    await page.goto(`${baseUrl}/app`);
    await page.waitForURL(`${baseUrl}/auth`);
    await page.getByTestId('auth-page').waitFor();
    expect(opened.consoleLines.filter((l) => l.type === 'pageerror')).toEqual([]);
  });
});
