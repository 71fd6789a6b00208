// The opened snippet workspace and its parts, shared by the workspace tests.
import type { Browser, Page } from 'playwright-core';
import { expect, inject } from 'vitest';
import { pageSql } from './appPage';
import { StandIn } from './standIn';
import { openSnippetWorkspace, type OpenWorkspaceOptions, type Row } from './workspaceSession';

const baseUrl = inject('baseUrl');
export const standIn = new StandIn(baseUrl);

// Writes and the refreshes after them take a while on a busy machine.
export const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 15_000, ...options });

export const openSnippet = (
  browser: Browser,
  rows: Record<string, Row[]>,
  openId: string,
  options?: OpenWorkspaceOptions,
) => openSnippetWorkspace(browser, standIn, baseUrl, rows, openId, options);

export const titleField = (page: Page) => page.getByLabel('Snippet title');
export const editor = (page: Page) =>
  page.locator('[data-testid="fragment-pane"] .cm-content').first();

export async function stored<T = Row>(
  page: Page,
  sql: string,
  parameters: unknown[] = [],
): Promise<T> {
  return (await pageSql<T>(page, sql, parameters))[0]!;
}
