import { describe, expect, inject, it } from 'vitest';
import type { Route } from 'playwright-core';
import { approveOnProviderPage, personContext } from './support/accounts';
import { eventually, StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
// The analytics client drops events from user agents that name a headless browser.
const DESKTOP_USER_AGENT =
  'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36';

describe('analytics', () => {
  const suite = browserForSuite();

  it('reports page views and uncaught exceptions to the configured endpoint only', async () => {
    await standIn.reset();
    const context = await suite.browser.newContext({ userAgent: DESKTOP_USER_AGENT });
    // ...and from automated browsers, which this one announces.
    await context.addInitScript(() =>
      Object.defineProperty(navigator, 'webdriver', { get: () => false }),
    );
    const page = await context.newPage();
    const foreignRequests: string[] = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(baseUrl)) foreignRequests.push(request.url());
    });
    await page.goto(`${baseUrl}/auth`);
    await page.getByTestId('auth-page').waitFor();
    // An exception nobody catches reaches the client once it holds the page's error handler.
    await page.waitForFunction(() => typeof window.onerror === 'function');
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('analytics probe failure');
      });
    });
    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) => list.some((e) => e.event === '$exception'),
    );
    expect(events.map((e) => e.event)).toContain('$pageview');
    const exception = events.find((e) => e.event === '$exception')!;
    expect(JSON.stringify(exception.properties)).toContain('analytics probe failure');
    // Nothing comes from the analytics service's own servers: no scripts, no remote config.
    expect(foreignRequests).toEqual([]);
    await context.close();
  });

  it('sends a batch as it leaves the queue, with no compression a leaving page could cut short', async () => {
    await standIn.reset();
    const context = await personContext(suite.browser);
    // Compression that never ends stands for a page that left before it ended.
    await context.addInitScript(() => {
      globalThis.CompressionStream = class {
        readonly writable = new WritableStream();
        readonly readable = new ReadableStream();
      } as unknown as typeof CompressionStream;
    });
    const page = await context.newPage();
    await page.goto(`${baseUrl}/auth`);
    await page.waitForFunction(() => typeof window.onerror === 'function');
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('batched probe failure');
      });
    });
    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) => list.some((e) => e.event === '$exception'),
    );
    expect(JSON.stringify(events.find((e) => e.event === '$exception')!.properties)).toContain(
      'batched probe failure',
    );
    await context.close();
  });

  it('sends an event from a page that left before its client started through the next page', async () => {
    await standIn.reset();
    const context = await personContext(suite.browser);
    // The first page's analytics script is held until that page has left.
    let heldRoute: (route: Route) => void;
    const held = new Promise<Route>((resolve) => (heldRoute = resolve));
    let holding = true;
    await context.route(/\/assets\/analyticsService-[^/]*\.js$/, async (route) => {
      if (!holding) return route.continue();
      holding = false;
      heldRoute(route);
    });
    const page = await context.newPage();
    await page.goto(`${baseUrl}/auth`);
    const firstPageScript = await held;
    await page.getByRole('button', { name: 'GitHub' }).click();
    await approveOnProviderPage(page, `early-${Date.now()}@example.com`, 'Early Bird');
    await page.waitForURL(`${baseUrl}/app`);
    await firstPageScript.abort().catch(() => {});

    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) => list.some((e) => e.event === 'oauth_sign_in_started'),
    );
    expect(events.find((e) => e.event === 'oauth_sign_in_started')?.properties).toMatchObject({
      provider: 'github',
      platform: 'web',
    });
    await context.close();
  });

  it('sends an event made while its client was starting when the page leaves right after', async () => {
    await standIn.reset();
    const context = await personContext(suite.browser);
    let heldScript: (route: Route) => void;
    const scriptHeld = new Promise<Route>((resolve) => (heldScript = resolve));
    let holdingScript = true;
    await context.route(/\/assets\/analyticsService-[^/]*\.js$/, async (route) => {
      if (!holdingScript) return route.continue();
      holdingScript = false;
      heldScript(route);
    });
    // The way to the provider's page is held until the client has started.
    let heldDeparture: (route: Route) => void;
    const departureHeld = new Promise<Route>((resolve) => (heldDeparture = resolve));
    await context.route(/\/auth\/v1\/authorize\b/, (route) => heldDeparture(route));
    const page = await context.newPage();
    await page.goto(`${baseUrl}/auth`);
    const script = await scriptHeld;
    // The click itself waits for the navigation it starts, which is held.
    const clicked = page.getByRole('button', { name: 'GitHub' }).click();
    const departure = await departureHeld;
    const clientStarted = page.waitForRequest(/\/analytics\/array\/[^/]+\/config/);
    await script.continue();
    await clientStarted;
    await departure.continue();
    await clicked;
    await approveOnProviderPage(page, `late-${Date.now()}@example.com`, 'Late Bird');
    await page.waitForURL(`${baseUrl}/app`);

    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) => list.some((e) => e.event === 'oauth_sign_in_started'),
    );
    const started = events.find((e) => e.event === 'oauth_sign_in_started')!;
    expect(started.properties).toMatchObject({ provider: 'github', platform: 'web' });
    expect(Object.keys(started.properties ?? {}).filter((key) => key.includes('tavrin'))).toEqual(
      [],
    );
    await context.close();
  });
});
