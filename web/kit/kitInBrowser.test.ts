// @vitest-environment node
// The kit under the real style sheet in headless Chromium: what jsdom cannot show (computed
// colours, selection rules, pane sizes and collapsing).
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { launchChromiumWithProfile } from '@/testSupport/chromium';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';

const projectRoot = fileURLToPath(new URL('../..', import.meta.url));
const artifactsDir = join(projectRoot, 'test-artifacts', 'kit');

// The first page compiles the kit on demand; on a busy machine that alone can take tens of seconds.
const browserTestTimeout = 120_000;

let server: ViteDevServer;
let context: BrowserContext;
let page: Page;
let previewUrl: string;
let userDataDir: string;

beforeAll(async () => {
  const port = 20000 + Math.floor(Math.random() * 20000);
  server = await createServer({
    configFile: join(projectRoot, 'vite.config.ts'),
    logLevel: 'error',
    server: { host: '127.0.0.1', port, strictPort: false, hmr: false },
  });
  await server.listen();
  previewUrl = new URL('testSupport/kitPreview.html', server.resolvedUrls?.local[0]).href;
  userDataDir = mkdtempSync(join(tmpdir(), 'tavrin-kit-chromium-'));
  context = await launchChromiumWithProfile(userDataDir, {
    viewport: { width: 1280, height: 800 },
  });
  page = context.pages()[0] ?? (await context.newPage());
  // The dev server compiles the page on its first load, tens of seconds on a busy machine: the
  // page's limits only catch a hang.
  page.setDefaultTimeout(100_000);
  mkdirSync(artifactsDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
});

async function openPreview(
  storage: Record<string, string> = {},
  scheme: 'light' | 'dark' = 'light',
) {
  await page.emulateMedia({ colorScheme: scheme });
  await page.goto(previewUrl);
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await page.reload();
  await page.getByTestId('primary-button').waitFor();
}

const rootClasses = () => page.evaluate(() => [...document.documentElement.classList].sort());

/** The colour a browser computes for a CSS colour text, for comparing with computed styles. */
const colourOf = (css: string) =>
  page.evaluate((value) => {
    const probe = document.createElement('div');
    probe.style.color = value;
    document.body.append(probe);
    const computed = getComputedStyle(probe).color;
    probe.remove();
    return computed;
  }, css);

const styleOf = (testId: string, property: string) =>
  page
    .getByTestId(testId)
    .evaluate((element, name) => getComputedStyle(element).getPropertyValue(name), property);

/** Waits out the buttons' colour transition from the first render's tokens to the stored ones. */
async function expectStyle(testId: string, property: string, css: string) {
  const expected = await colourOf(css);
  await expect.poll(() => styleOf(testId, property)).toBe(expected);
}

describe('theme and accent on the page', { timeout: browserTestTimeout }, () => {
  beforeEach(() => page.setViewportSize({ width: 1280, height: 800 }));

  it('a fresh profile carries "accent-grey" and the operating system scheme; buttons use the grey primary', async () => {
    await openPreview({}, 'light');
    expect(await rootClasses()).toEqual(['accent-grey', 'light']);
    await expectStyle('primary-button', 'background-color', 'hsl(220 9% 46%)');

    await openPreview({}, 'dark');
    expect(await rootClasses()).toEqual(['accent-grey', 'dark']);
    await expectStyle('primary-button', 'background-color', 'hsl(220 13% 91%)');
    await expectStyle('primary-button', 'color', 'hsl(222.2 47.4% 11.2%)');
  });

  it('theme "dark" with accent "blue" gives the blue primary with white text and the dark blue thumb', async () => {
    await openPreview({ theme: '"dark"', accentColor: '"blue"' }, 'light');
    expect(await rootClasses()).toEqual(['accent-blue', 'dark']);
    await expectStyle('primary-button', 'background-color', 'hsl(222 100% 50%)');
    await expectStyle('primary-button', 'color', '#ffffff');
    const thumb = await page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--scrollbar-thumb').trim(),
    );
    expect(thumb).toBe('222 100% 35%');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(
      await colourOf('hsl(222.2 84% 4.9%)'),
    );
    await page.screenshot({ path: join(artifactsDir, 'kit-dark-blue.png') });
  });

  it('"system" is resolved once, not followed live, and again when the accent changes', async () => {
    await openPreview({ theme: '"system"', accentColor: '"teal"' }, 'light');
    expect(await rootClasses()).toEqual(['accent-teal', 'light']);
    await page.emulateMedia({ colorScheme: 'dark' });
    // The page has been told once its media query reads dark and a frame has passed: change
    // events are sent in a frame's update.
    await page.evaluate(
      () =>
        new Promise<void>((resolve) => {
          const query = matchMedia('(prefers-color-scheme: dark)');
          const afterFrame = () =>
            requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
          if (query.matches) afterFrame();
          else query.addEventListener('change', afterFrame, { once: true });
        }),
    );
    expect(await rootClasses()).toEqual(['accent-teal', 'light']);

    // Another page of the same storage changes the accent: this page follows and re-resolves.
    const other = await context.newPage();
    await other.goto(previewUrl);
    await other.evaluate(() => localStorage.setItem('accentColor', '"pink"'));
    await other.close();
    await expect.poll(rootClasses).toEqual(['accent-pink', 'dark']);
  });

  it('corrupt or unknown stored preferences fall back to "system" and "grey"', async () => {
    await openPreview({ theme: '{not json', accentColor: '"magenta"' }, 'dark');
    expect(await rootClasses()).toEqual(['accent-grey', 'dark']);
  });

  it('theme "light" with accent "purple" wins over a dark system: purple primary, white text, white page', async () => {
    await openPreview({ theme: '"light"', accentColor: '"purple"' }, 'dark');
    expect(await rootClasses()).toEqual(['accent-purple', 'light']);
    await expectStyle('primary-button', 'background-color', 'hsl(262 83% 61%)');
    await expectStyle('primary-button', 'color', '#ffffff');
    expect(await page.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe(
      await colourOf('hsl(0 0% 100%)'),
    );
    await page.screenshot({ path: join(artifactsDir, 'kit-light-purple.png') });
  });
});

describe('text selection rules', { timeout: browserTestTimeout }, () => {
  it('blocks selection on chrome and allows it in fields, descriptions and rendered markdown', async () => {
    await openPreview();
    const userSelect = (locator: ReturnType<Page['locator']>) =>
      locator.evaluate((element) => getComputedStyle(element).userSelect);
    expect(await userSelect(page.getByTestId('sidebar-entry'))).toBe('none');
    expect(await userSelect(page.getByTestId('primary-button'))).toBe('none');
    expect(await userSelect(page.locator('.snippet-list-item'))).toBe('none');
    expect(await userSelect(page.locator('.resizable-handle'))).toBe('none');
    expect(await userSelect(page.getByTestId('text-field'))).toBe('text');
    expect(await userSelect(page.locator('textarea.description'))).toBe('text');
    expect(await userSelect(page.getByTestId('markdown').locator('p'))).toBe('text');

    await page.getByTestId('sidebar-entry').dblclick();
    expect(await page.evaluate(() => window.getSelection()?.toString() ?? '')).toBe('');
    await page.getByTestId('markdown').locator('p').dblclick();
    expect(await page.evaluate(() => window.getSelection()?.toString() ?? '')).not.toBe('');
  });
});

describe('resizable panes', { timeout: browserTestTimeout }, () => {
  const paneWidths = () =>
    page.evaluate(() => {
      const group = document.querySelector('[data-group]') as HTMLElement;
      const [list, detail] = [...group.querySelectorAll(':scope > [data-panel]')] as HTMLElement[];
      const total = group.getBoundingClientRect().width;
      return {
        list: (list!.getBoundingClientRect().width / total) * 100,
        detail: (detail!.getBoundingClientRect().width / total) * 100,
      };
    });

  async function dragHandleTo(x: number) {
    const handle = await page.locator('.resizable-handle').boundingBox();
    if (!handle) throw new Error('no handle');
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(x, handle.y + handle.height / 2, { steps: 12 });
    await page.mouse.up();
  }

  it('starts at 35/65, keeps the list between 25 and 40 percent, and reports collapse and expand', async () => {
    await openPreview();
    const start = await paneWidths();
    expect(start.list).toBeCloseTo(35, 0);
    expect(start.detail).toBeCloseTo(65, 0);

    const group = (await page.locator('[data-group]').boundingBox())!;
    await dragHandleTo(group.x + group.width * 0.9);
    const widest = await paneWidths();
    expect(widest.list).toBeLessThanOrEqual(40.5);
    expect(widest.detail).toBeGreaterThanOrEqual(59.5);

    await dragHandleTo(group.x + group.width * 0.3);
    expect((await paneWidths()).list).toBeCloseTo(30, 0);

    await dragHandleTo(group.x + 5);
    await expect.poll(async () => (await paneWidths()).list).toBe(0);
    expect((await paneWidths()).detail).toBeGreaterThan(99.5);
    expect(
      await page.evaluate(() => window.kitEvents.filter((event) => !event.startsWith('layout'))),
    ).toEqual(['collapse']);
    expect(await page.getByTestId('list-pane').count()).toBe(0);

    await dragHandleTo(group.x + group.width * 0.35);
    await expect.poll(() => page.getByTestId('list-pane').count()).toBe(1);
    expect(
      await page.evaluate(() => window.kitEvents.filter((event) => !event.startsWith('layout'))),
    ).toEqual(['collapse', 'expand']);
    expect((await paneWidths()).list).toBeGreaterThanOrEqual(25);
  });
});
