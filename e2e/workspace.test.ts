import { mkdirSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { signInByStorage } from './support/appPage';
import { openPage, type ConsoleRecord } from './support/browser';
import { closeTo, hslToRgb, parseRgb } from './support/colors';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, snippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/workspace';

async function openWorkspace(
  browser: Browser,
  width: number,
): Promise<{ page: Page; consoleLines: ConsoleRecord[] }> {
  await standIn.reset();
  const seeded = await standIn.seed({
    email: 'grace@example.com',
    password: 'correct horse battery',
    rows: {
      snippets: [
        snippetRow('s-a', 'Alpha snippet', { updated_at: '2025-02-01T00:00:00.000Z' }),
        snippetRow('s-b', 'Beta snippet', { updated_at: '2025-01-01T00:00:00.000Z' }),
      ],
      fragments: [fragmentRow('f-a', 's-a', 'Main', 0, { content: 'select me please' })],
    },
  });
  const { page, consoleLines } = await openPage(browser, { viewport: { width, height: 800 } });
  await signInByStorage(page, baseUrl, seeded);
  await page.goto(`${baseUrl}/app`);
  await page.getByRole('button', { name: 'Alpha snippet' }).waitFor({ timeout: 60_000 });
  return { page, consoleLines };
}

async function paneWidths(page: Page) {
  return page.evaluate(() => {
    const group =
      document.querySelector('[data-testid="snippet-list"]')?.closest('[data-group]') ??
      document.querySelector('[data-group]');
    const list = document.querySelector(
      '#snippet-list, [data-panel][id="snippet-list"], [id="snippet-list"]',
    ) as HTMLElement | null;
    const detail = document.querySelector('[id="snippet-display"]') as HTMLElement | null;
    const total = (group as HTMLElement | null)?.getBoundingClientRect().width ?? 1;
    return {
      list: ((list?.getBoundingClientRect().width ?? 0) / total) * 100,
      detail: ((detail?.getBoundingClientRect().width ?? 0) / total) * 100,
    };
  });
}

describe('workspace layout, theme and shell services', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('wide: sidebar beside list and detail, Control+B toggles the sidebar, Shift+Control+B does not', async () => {
    const { page } = await openWorkspace(suite.browser, 1280);
    await expect(page.getByTestId('snippet-list-panel').isVisible()).resolves.toBe(true);
    await page.getByRole('button', { name: 'Alpha snippet' }).click();
    await expect
      .poll(() => page.getByTestId('snippet-detail').getByLabel('Snippet title').inputValue())
      .toBe('Alpha snippet');
    const sidebarState = () =>
      page.locator('[data-side][data-variant][data-state]').first().getAttribute('data-state');
    expect(await sidebarState()).toBe('expanded');
    await page.keyboard.press('Shift+Control+B');
    expect(await sidebarState()).toBe('expanded');
    await page.keyboard.press('Control+B');
    await expect.poll(sidebarState).toBe('collapsed');
    await page.keyboard.press('Control+B');
    await expect.poll(sidebarState).toBe('expanded');
    await page.screenshot({ path: `${ARTIFACTS}/wide-light.png` });
  });

  it('wide: the list pane stays between 25 and 40 percent and the detail at least 30', async () => {
    const { page } = await openWorkspace(suite.browser, 1280);
    const before = await paneWidths(page);
    expect(before.list).toBeGreaterThan(34);
    expect(before.list).toBeLessThan(36);
    const handle = page.locator('[role="separator"]').first();
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 600, box.y + box.height / 2, { steps: 10 });
    await page.mouse.up();
    const widened = await paneWidths(page);
    expect(widened.list).toBeLessThanOrEqual(40.5);
    expect(widened.detail).toBeGreaterThanOrEqual(29.5);
  });

  it('wide: dragging the list closed shows the sidebar trigger in the detail header; a sidebar entry reopens it', async () => {
    const { page } = await openWorkspace(suite.browser, 1280);
    // The detail header belongs to an open snippet.
    await page.getByRole('button', { name: 'Alpha snippet' }).click();
    await page.getByLabel('Snippet title').waitFor();
    const handle = page.locator('[role="separator"]').first();
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x - 500, box.y + box.height / 2, { steps: 10 });
    await page.mouse.up();
    await expect.poll(() => page.getByTestId('snippet-list-panel').count()).toBe(0);
    await expect(
      page.getByTestId('snippet-detail').getByRole('button', { name: 'Toggle Sidebar' }).count(),
    ).resolves.toBe(1);
    await page.getByRole('button', { name: 'Favorites', exact: true }).click();
    await page.getByTestId('snippet-list-panel').waitFor();
  });

  it('narrow: one of list and detail at a time, back button, sidebar sheet, the open snippet kept across a reload', async () => {
    const { page } = await openWorkspace(suite.browser, 600);
    await expect(page.getByTestId('snippet-detail').count()).resolves.toBe(0);
    await page.getByRole('button', { name: 'Toggle Sidebar' }).click();
    await page.locator('[data-mobile="true"]').getByText('Favorites').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Alpha snippet' }).click();
    await page.getByTestId('snippet-detail').waitFor();
    await expect(page.getByTestId('snippet-list-panel').count()).resolves.toBe(0);
    await page.screenshot({ path: `${ARTIFACTS}/narrow-light.png` });
    await page.reload();
    await expect
      .poll(() => page.getByTestId('snippet-detail').getByLabel('Snippet title').inputValue(), {
        timeout: 20_000,
      })
      .toBe('Alpha snippet');
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByTestId('snippet-list-panel').waitFor();
  }, 120_000);

  it('blocks text selection on a sidebar entry and allows it in the editor box', async () => {
    const { page } = await openWorkspace(suite.browser, 1280);
    await page.getByRole('button', { name: 'Alpha snippet' }).click();
    const userSelect = (selector: string) =>
      page
        .locator(selector)
        .first()
        .evaluate((el) => getComputedStyle(el).userSelect || getComputedStyle(el).webkitUserSelect);
    expect(await userSelect('[data-sidebar="menu-button"]')).toBe('none');
    expect(await userSelect('.snippet-editor')).not.toBe('none');
    await page.getByText('select me please').dblclick();
    expect(await page.evaluate(() => String(window.getSelection()))).toMatch(/select|me|please/);
    await page.evaluate(() => window.getSelection()?.removeAllRanges());
    await page.getByRole('button', { name: 'Favorites', exact: true }).dblclick();
    expect(await page.evaluate(() => String(window.getSelection()))).toBe('');
  });

  it('dark theme with the blue accent colours a real button; screenshots in dark', async () => {
    const { page } = await openWorkspace(suite.browser, 1280);
    const storedSession = await page.evaluate(() => {
      localStorage.setItem('theme', JSON.stringify('dark'));
      localStorage.setItem('accentColor', JSON.stringify('blue'));
      // Signed out for a moment: a signed-in visitor of /auth is sent on to the workspace.
      const session = localStorage.getItem('tavrin_auth_token');
      localStorage.removeItem('tavrin_auth_token');
      return session;
    });
    await page.goto(`${baseUrl}/auth`);
    await page.getByTestId('auth-page').waitFor();
    const rootClasses = await page.evaluate(() => document.documentElement.className);
    expect(rootClasses).toContain('dark');
    expect(rootClasses).toContain('accent-blue');
    const button = page.getByRole('button', { name: 'Sign In', exact: true });
    const colours = await button.evaluate((el) => ({
      background: getComputedStyle(el).backgroundColor,
      text: getComputedStyle(el).color,
    }));
    expect(closeTo(parseRgb(colours.background), hslToRgb('222 100% 50%'))).toBe(true);
    expect(closeTo(parseRgb(colours.text), hslToRgb('0 0% 100%'))).toBe(true);
    const thumb = await page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue('--scrollbar-thumb').trim(),
    );
    expect(thumb).toBe('222 100% 35%');
    await page.evaluate(
      (session) => session && localStorage.setItem('tavrin_auth_token', session),
      storedSession,
    );
    await page.goto(`${baseUrl}/app`);
    await page.getByRole('button', { name: 'Alpha snippet' }).waitFor({ timeout: 45_000 });
    await page.screenshot({ path: `${ARTIFACTS}/wide-dark.png` });
    await page.setViewportSize({ width: 600, height: 800 });
    await page.getByRole('button', { name: 'Alpha snippet' }).click();
    await page.screenshot({ path: `${ARTIFACTS}/narrow-dark.png` });
  });

  it('a fresh profile carries accent-grey with the grey primary', async () => {
    const opened = await openPage(suite.browser);
    const { page } = opened;
    await page.goto(`${baseUrl}/auth`);
    await page.getByTestId('auth-page').waitFor();
    const rootClasses = await page.evaluate(() => document.documentElement.className.split(/\s+/));
    expect(rootClasses).toContain('accent-grey');
    expect(rootClasses.filter((c) => c === 'light' || c === 'dark')).toHaveLength(1);
    const expected = rootClasses.includes('dark') ? '220 13% 91%' : '220 9% 46%';
    // The button's colours change with a transition: the first frames may still be on their way.
    await expect
      .poll(async () => {
        const background = await page
          .getByRole('button', { name: 'Sign in' })
          .evaluate((el) => getComputedStyle(el).backgroundColor);
        return closeTo(parseRgb(background), hslToRgb(expected));
      })
      .toBe(true);
  });

  it('reports going offline and coming back', async () => {
    const opened = await openPage(suite.browser);
    const { page } = opened;
    await page.goto(`${baseUrl}/auth`);
    await page.getByTestId('auth-page').waitFor();
    await page.context().setOffline(true);
    await page.getByText('Offline', { exact: false }).first().waitFor();
    await page.context().setOffline(false);
    await page.getByText('Connected', { exact: false }).first().waitFor();
    // One titled notice at a time: the second replaces the first.
    expect(await page.getByText('Offline', { exact: false }).count()).toBe(0);
  });

  it.each(['/app/extra', '/no-such-page'])(
    'shows the not-found page for %s with one console error',
    async (path) => {
      const opened = await openPage(suite.browser);
      const { page } = opened;
      await page.goto(`${baseUrl}${path}`);
      await page.getByText('Oops! Page not found').waitFor();
      const errors = opened.consoleLines.filter((l) => l.type === 'error');
      expect(errors).toHaveLength(1);
      expect(errors[0]!.text).toBe(
        `404 Error: User attempted to access non-existent route: ${path}`,
      );
    },
  );
});
