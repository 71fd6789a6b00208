import type { Page } from 'playwright-core';
import type { SeededUser } from './standIn';

/** What an end-to-end build hands the test driver (see web/app/testHooks.ts). */
interface TestHooks {
  database: {
    waitForReady(): Promise<void>;
    getAll(sql: string, parameters: unknown[]): Promise<unknown[]>;
    execute(sql: string, parameters: unknown[]): Promise<unknown>;
    disconnectAndClear(): Promise<void>;
    writeLock<T>(callback: () => Promise<T>): Promise<T>;
  };
  connector: { updateSession(session: unknown): void; currentSession: unknown };
  queryClient: { getQueryData(queryKey: unknown[]): unknown };
  openSettings(tab?: 'account' | 'editor' | 'data'): void;
}

/** Stores a session where the backend client keeps it, as a returning signed-in user has it. */
export async function signInByStorage(
  page: Page,
  baseUrl: string,
  seeded: SeededUser,
): Promise<void> {
  await page.goto(`${baseUrl}/auth`);
  await page.evaluate(
    (session) => localStorage.setItem('tavrin_auth_token', JSON.stringify(session)),
    seeded.session,
  );
}

/** Runs one statement on the page's own local database: a read gives its rows, a write nothing. */
function runInPage(page: Page, kind: 'read' | 'write', sql: string, parameters: unknown[]) {
  return page.evaluate(
    async ([how, statement, values]) => {
      const hooks = (globalThis as unknown as { __TAVRIN_TEST_HOOKS__?: TestHooks })
        .__TAVRIN_TEST_HOOKS__;
      if (!hooks) throw new Error('test hooks missing');
      await hooks.database.waitForReady();
      if (how === 'read') return hooks.database.getAll(statement as string, values as unknown[]);
      await hooks.database.execute(statement as string, values as unknown[]);
      return [];
    },
    [kind, sql, parameters] as const,
  );
}

export function pageSql<T = Record<string, unknown>>(
  page: Page,
  sql: string,
  parameters: unknown[] = [],
): Promise<T[]> {
  return runInPage(page, 'read', sql, parameters) as Promise<T[]>;
}

export async function pageExecute(
  page: Page,
  sql: string,
  parameters: unknown[] = [],
): Promise<void> {
  await runInPage(page, 'write', sql, parameters);
}

/**
 * Takes the page's database write lock, once whoever holds it lets go, and keeps it: every write
 * waits until the returned function is called.
 */
export async function holdDatabaseWrites(page: Page): Promise<() => Promise<void>> {
  await page.evaluate(
    () =>
      new Promise<void>((taken) => {
        const hooks = (globalThis as unknown as { __TAVRIN_TEST_HOOKS__?: TestHooks })
          .__TAVRIN_TEST_HOOKS__;
        if (!hooks) throw new Error('test hooks missing');
        void hooks.database.writeLock(() => {
          taken();
          return new Promise<void>((release) => {
            (globalThis as unknown as { releaseDatabaseWrites: () => void }).releaseDatabaseWrites =
              release;
          });
        });
      }),
  );
  return () =>
    page.evaluate(() =>
      (globalThis as unknown as { releaseDatabaseWrites: () => void }).releaseDatabaseWrites(),
    );
}

/** Opens the workspace's settings dialog on a tab through the test hooks. */
export async function openSettingsByHook(
  page: Page,
  tab?: 'account' | 'editor' | 'data',
): Promise<void> {
  await page.evaluate((which) => {
    const hooks = (globalThis as unknown as { __TAVRIN_TEST_HOOKS__?: TestHooks })
      .__TAVRIN_TEST_HOOKS__;
    if (!hooks) throw new Error('test hooks missing');
    hooks.openSettings(which);
  }, tab);
}

/** What the page's query cache holds under a key: what its screens draw from. */
export async function cachedQueryData<T>(page: Page, queryKey: unknown[]): Promise<T | undefined> {
  return (await page.evaluate((key) => {
    const hooks = (globalThis as unknown as { __TAVRIN_TEST_HOOKS__?: TestHooks })
      .__TAVRIN_TEST_HOOKS__;
    if (!hooks) throw new Error('test hooks missing');
    return hooks.queryClient.getQueryData(key);
  }, queryKey)) as T | undefined;
}
