import type { Page } from 'playwright-core';
import type { SeededUser } from './standIn';

/** What an end-to-end build hands the test driver (see web/app/testHooks.ts). */
interface TestHooks {
  database: {
    waitForReady(): Promise<void>;
    getAll(sql: string, parameters: unknown[]): Promise<unknown[]>;
    execute(sql: string, parameters: unknown[]): Promise<unknown>;
    disconnectAndClear(): Promise<void>;
  };
  connector: { updateSession(session: unknown): void; currentSession: unknown };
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
