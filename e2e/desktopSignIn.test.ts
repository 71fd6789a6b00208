import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { approveOnProviderPage, personContext } from './support/accounts';
import { emitHostEvent, hostCalls, openInDesktopHost } from './support/desktopHost';
import { eventually, StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);

async function deliverDeepLink(page: Page, url: string): Promise<void> {
  await emitHostEvent(page, 'deep-link://new-url', [url]);
}

describe('desktop sign-in through the system browser', { timeout: 240_000 }, () => {
  const suite = browserForSuite();

  async function desktopWindow(): Promise<{ page: Page; console: string[] }> {
    const context = await personContext(suite.browser);
    await openInDesktopHost(context);
    const page = await context.newPage();
    page.setDefaultTimeout(60_000);
    const console: string[] = [];
    page.on('console', (message) => console.push(message.text()));
    await page.goto(`${baseUrl}/auth`);
    await page.getByRole('heading', { name: 'Welcome back' }).waitFor();
    return { page, console };
  }

  beforeAll(async () => {
    await standIn.reset();
  });

  it('opens the provider in the system browser and signs in from the returning deep link', async () => {
    const { page: desktop, console } = await desktopWindow();
    await desktop.getByRole('button', { name: 'GitHub' }).click();
    const card = desktop.getByTestId('oauth-link-card');
    await card.getByText('Opening Github Sign In').waitFor();
    const opened = await eventually(
      () => hostCalls(desktop),
      (calls) => calls.some((call) => call.cmd === 'plugin:opener|open_url'),
    );
    const signInUrl = String(opened.find((c) => c.cmd === 'plugin:opener|open_url')!.args.url);
    expect(signInUrl).toContain('/auth/v1/authorize?provider=github');
    expect(new URL(signInUrl).searchParams.get('redirect_to')).toBe(`${baseUrl}/auth-success`);
    expect(await card.getByText(signInUrl).isVisible()).toBe(true);

    // The system browser: another profile, without the attempt's verifier.
    const systemBrowser = await personContext(suite.browser);
    const tab = await systemBrowser.newPage();
    tab.setDefaultTimeout(60_000);
    const handBack = tab.waitForRequest((request) =>
      request.url().startsWith(`${baseUrl}/auth-success?code=`),
    );
    await tab.goto(signInUrl);
    await approveOnProviderPage(tab, 'desktop-user@example.com', 'Desk Top');
    const code = new URL((await handBack).url()).searchParams.get('code')!;
    await tab.getByRole('heading', { name: 'Return to Tavrin AI' }).waitFor();
    await tab.getByRole('button', { name: 'Open App' }).waitFor();

    // A stale or bogus code arriving first is refused with a notice and spends nothing.
    await deliverDeepLink(desktop, 'tavrin://auth/callback?code=bogus-code');
    await desktop.getByText('Sign In Failed').first().waitFor();
    expect(desktop.url()).toBe(`${baseUrl}/auth`);

    await deliverDeepLink(desktop, `tavrin://auth/callback?code=${code}`);
    await desktop.waitForURL(`${baseUrl}/app`);
    await eventually(
      async () => console,
      (lines) => lines.includes('Successfully authenticated, redirecting to app'),
    );
    expect(await card.isVisible()).toBe(false);

    // The same code again, in another window: the exchange is refused, logged and shown.
    const { page: second, console: secondConsole } = await desktopWindow();
    await deliverDeepLink(second, `tavrin://auth/callback?code=${code}`);
    await eventually(
      async () => secondConsole,
      (lines) => lines.some((line) => line.startsWith('Failed to handle deep link')),
    );
    await second.getByText('Sign In Failed').first().waitFor();
    expect(second.url()).toBe(`${baseUrl}/auth`);

    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) => list.some((e) => e.event === 'oauth_sign_in_started'),
    );
    expect(events.find((e) => e.event === 'oauth_sign_in_started')?.properties).toMatchObject({
      provider: 'github',
      platform: 'desktop',
    });
  });

  it('a returning link without a code says "No Auth Code"', async () => {
    const { page } = await desktopWindow();
    await deliverDeepLink(page, 'tavrin://auth/callback');
    await page.getByText('No authentication code found in deep link URL').first().waitFor();
    expect(page.url()).toBe(`${baseUrl}/auth`);
  });
});
