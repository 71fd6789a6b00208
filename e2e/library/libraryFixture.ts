// A small seeded library and a signed-in page on the workspace, shared by the library tests.
import type { Browser, Page } from 'playwright-core';
import { expect, inject } from 'vitest';
import { signInByStorage } from '../support/appPage';
import { openPage, type ConsoleRecord } from '../support/browser';
import { StandIn } from '../support/standIn';

export const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);

export const HOUR_AGO = () => new Date(Date.now() - 60 * 60 * 1000).toISOString();

export interface SnippetSeed {
  id: string;
  title: string;
  description?: string;
  context?: string | null;
  folder_id?: string | null;
  tags?: string[];
  status?: string;
  is_favorite?: number;
  is_shared?: number;
  updated_at?: string;
}

export function snippetRow(seed: SnippetSeed, order: number) {
  const updated = seed.updated_at ?? new Date(Date.UTC(2025, 0, 1, 0, 0, order)).toISOString();
  return {
    description: '',
    context: null,
    folder_id: null,
    tags: [],
    status: 'active',
    is_favorite: 0,
    is_shared: 0,
    created_at: updated,
    ...seed,
    updated_at: updated,
  };
}

export function fragmentRow(id: string, snippetId: string, content: string, orderIndex = 0) {
  return {
    id,
    snippet_id: snippetId,
    title: `Fragment ${orderIndex + 1}`,
    content,
    language: 'plaintext',
    order_index: orderIndex,
    created_at: '2025-01-01T00:00:00.000Z',
    updated_at: '2025-01-01T00:00:00.000Z',
  };
}

export interface LibrarySeed {
  snippets?: SnippetSeed[];
  fragments?: ReturnType<typeof fragmentRow>[];
  folders?: { id: string; name: string; icon?: string | null }[];
  tags?: { id: string; name: string; color: string }[];
}

/** Seeds the stand-in with one user owning `seed`, signs in by storage and shows the list. */
export async function openLibrary(
  browser: Browser,
  seed: LibrarySeed,
  options: { width?: number; path?: string; waitFor?: string } = {},
): Promise<{ page: Page; consoleLines: ConsoleRecord[] }> {
  await standIn.reset();
  const seeded = await standIn.seed({
    email: 'ada@example.com',
    password: 'correct horse battery',
    rows: {
      snippets: (seed.snippets ?? []).map(snippetRow),
      fragments: seed.fragments ?? [],
      folders: (seed.folders ?? []).map((folder) => ({ icon: null, parent_id: null, ...folder })),
      tags: seed.tags ?? [],
    },
  });
  const { page, consoleLines } = await openPage(browser, {
    viewport: { width: options.width ?? 1280, height: 800 },
  });
  await signInByStorage(page, baseUrl, seeded);
  await page.goto(`${baseUrl}${options.path ?? '/app'}`);
  await page.getByTestId('snippet-list-panel').waitFor({ timeout: 20_000 });
  if (options.waitFor) await listRow(page, options.waitFor).waitFor({ timeout: 20_000 });
  return { page, consoleLines };
}

/** The list row of a snippet, found by its stored id. */
export function listRow(page: Page, snippetId: string) {
  return page.locator(`[data-snippet-id="${snippetId}"]`);
}

/** Titles of the rows shown, top to bottom. */
export function shownTitles(page: Page): Promise<string[]> {
  return page.getByTestId('snippet-list-panel').locator('.snippet-list-item h3').allInnerTexts();
}

export function sidebar(page: Page) {
  return page.locator('[data-sidebar="sidebar"]');
}

/** Polls with room for a loaded machine: lists refresh through the local database. */
export function poll<T>(read: () => Promise<T> | T): {
  toEqual: (expected: T) => Promise<void>;
  toBe: (expected: T) => Promise<void>;
  toContain: (expected: T extends readonly (infer Item)[] ? Item : never) => Promise<void>;
} {
  const polled = () => expect.poll(read, { timeout: 15_000, interval: 100 });
  return {
    toEqual: (expected) => polled().toEqual(expected),
    toBe: (expected) => polled().toBe(expected),
    toContain: (expected) => polled().toContain(expected),
  };
}

/** Waits until the detail pane shows the snippet of that title in its title field. */
export function waitForOpenSnippet(page: Page, title: string): Promise<void> {
  const field = page.getByTestId('snippet-detail').getByLabel('Snippet title');
  return poll(() => field.inputValue({ timeout: 1_000 }).catch(() => '')).toBe(title);
}
