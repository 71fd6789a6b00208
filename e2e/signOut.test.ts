import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { signInByStorage } from './support/appPage';
import { openPage } from './support/browser';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { snippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const PASSWORD = 'correct horse battery';

let counter = 0;
function address(label: string): string {
  counter += 1;
  return `${label}-${counter}-${Date.now()}@example.com`;
}

async function signOutInPage(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const hooks = (
      globalThis as unknown as { __TAVRIN_AUTH_TEST_HOOKS__?: { signOut(): Promise<void> } }
    ).__TAVRIN_AUTH_TEST_HOOKS__;
    if (!hooks) throw new Error('auth test hooks missing');
    await hooks.signOut();
  });
}

async function seeNotice(page: Page, title: string, description: string): Promise<void> {
  const toast = page.locator('ol > li').filter({ hasText: title });
  await toast.getByText(description, { exact: true }).first().waitFor();
}

const storedSession = (page: Page) =>
  page.evaluate(() => localStorage.getItem('tavrin_auth_token'));

describe('sign-out', () => {
  const suite = browserForSuite();
  beforeAll(async () => {
    await standIn.reset();
  });

  it('signs this device out while the backend cannot be reached; the next visit is signed out', async () => {
    const seeded = await standIn.seed({
      email: address('offline'),
      password: PASSWORD,
      rows: { snippets: [snippetRow('offline-s-1', 'Offline notes')] },
    });
    const { context, page } = await openPage(suite.browser);
    page.setDefaultTimeout(60_000);
    await signInByStorage(page, baseUrl, seeded);
    await page.goto(`${baseUrl}/app`);
    await page.getByText('Offline notes').first().waitFor();

    await context.setOffline(true);
    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);
    await seeNotice(page, 'Signed Out', "You've been successfully signed out.");
    expect(await storedSession(page)).toBeNull();

    await context.setOffline(false);
    await page.goto(`${baseUrl}/app`);
    await page.waitForURL(`${baseUrl}/auth`);
    expect(await storedSession(page)).toBeNull();
  });
});
