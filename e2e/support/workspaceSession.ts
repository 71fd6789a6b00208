import type { Browser, Page } from 'playwright-core';
import { signInByStorage } from './appPage';
import { openPage, type ConsoleRecord } from './browser';
import type { SeededUser, StandIn } from './standIn';

export type Row = Record<string, unknown>;

/** The time seeded rows carry unless a test gives its own. */
export const SEED_TIME = '2025-01-31T09:05:07.123Z';

export function snippetRow(id: string, title: string, extra: Row = {}): Row {
  return {
    id,
    title,
    description: '',
    folder_id: null,
    tags: [],
    context: null,
    created_at: SEED_TIME,
    updated_at: SEED_TIME,
    status: 'active',
    is_favorite: 0,
    is_shared: 0,
    ...extra,
  };
}

export function fragmentRow(
  id: string,
  snippetId: string,
  title: string,
  order: number,
  extra: Row = {},
): Row {
  return {
    id,
    snippet_id: snippetId,
    title,
    content: `// ${title}`,
    language: 'plaintext',
    order_index: order,
    created_at: SEED_TIME,
    updated_at: SEED_TIME,
    ...extra,
  };
}

export interface OpenedWorkspace {
  page: Page;
  consoleLines: ConsoleRecord[];
  /** Every address the page asked for, in order. */
  requests: string[];
  seeded: SeededUser;
}

export interface OpenWorkspaceOptions {
  width?: number;
  height?: number;
  theme?: 'light' | 'dark';
  /** More local-storage entries, as stored text. */
  storage?: Record<string, string>;
  timeout?: number;
}

/**
 * Seeds the stand-in with one user owning `rows`, signs in by storage with `openId` already open,
 * and waits for the workspace to show it.
 */
export async function openSnippetWorkspace(
  browser: Browser,
  standIn: StandIn,
  baseUrl: string,
  rows: Record<string, Row[]>,
  openId: string,
  options: OpenWorkspaceOptions = {},
): Promise<OpenedWorkspace> {
  await standIn.reset();
  const seeded = await standIn.seed({
    email: 'ada@example.com',
    password: 'correct horse battery',
    rows,
  });
  const { page, consoleLines } = await openPage(browser, {
    viewport: { width: options.width ?? 1280, height: options.height ?? 800 },
  });
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  await signInByStorage(page, baseUrl, seeded);
  await page.evaluate(
    ([id, theme, storage]) => {
      localStorage.setItem('selectedSnippetId', JSON.stringify(id));
      localStorage.setItem('theme', JSON.stringify(theme));
      for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
    },
    [openId, options.theme ?? 'light', options.storage ?? {}] as const,
  );
  await page.goto(`${baseUrl}/app`);
  await page.getByLabel('Snippet title').waitFor({ timeout: options.timeout ?? 60_000 });
  return { page, consoleLines, requests, seeded };
}
