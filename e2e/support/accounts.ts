// Helpers for the account tests: the stand-in's mailbox, its provider page and a browser that
// the analytics client accepts as a person's.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import type { OutboxMessage } from '../../backend/auth/mailer';
import { eventually, StandIn } from './standIn';

export function outbox(baseUrl: string, to?: string): Promise<OutboxMessage[]> {
  return new StandIn(baseUrl).outbox(to);
}

/** Waits for the newest mail of a kind ("confirmation", "recovery") to an address. */
export async function latestMail(
  baseUrl: string,
  to: string,
  kind: string,
): Promise<OutboxMessage> {
  const mails = await eventually(
    () => outbox(baseUrl, to),
    (list) => list.some((mail) => mail.kind === kind),
  );
  return mails.filter((mail) => mail.kind === kind).at(-1)!;
}

// The analytics client drops events from user agents that name a headless browser and from
// automated browsers, which this one announces.
const DESKTOP_USER_AGENT =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36';

/** A fresh profile that looks to the analytics client like a person's browser. */
export async function personContext(
  browser: Browser,
  viewport = { width: 1280, height: 800 },
): Promise<BrowserContext> {
  const context = await browser.newContext({ userAgent: DESKTOP_USER_AGENT, viewport });
  await context.addInitScript(() =>
    Object.defineProperty(navigator, 'webdriver', { get: () => false }),
  );
  return context;
}

/** Approves on the stand-in's provider page as the given person. */
export async function approveOnProviderPage(
  page: Page,
  email: string,
  fullName: string,
): Promise<void> {
  await page.waitForURL(/\/auth\/v1\/provider\//);
  await page.getByLabel('E-mail address', { exact: true }).fill(email);
  await page.getByLabel('Full name', { exact: true }).fill(fullName);
  await page.getByRole('button', { name: 'Continue' }).click();
}

/** Signs out through the page's own sign-out, as the settings dialog's button does. */
export async function signOutInPage(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const hooks = (
      globalThis as unknown as { __TAVRIN_AUTH_TEST_HOOKS__?: { signOut(): Promise<void> } }
    ).__TAVRIN_AUTH_TEST_HOOKS__;
    if (!hooks) throw new Error('auth test hooks missing');
    await hooks.signOut();
  });
}
