import { describe, expect, inject, it } from 'vitest';
import { openInDesktopHost } from './support/desktopHost';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');

describe('the update dialog and the keyboard', () => {
  const suite = browserForSuite();

  it('the first Escape closes the dialog even while a notice stands over it', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    // A host that offers an update whose download never ends.
    await openInDesktopHost(context, {
      answers: {
        'plugin:updater|check': { rid: 7, currentVersion: '0.1.4', version: '0.2.0', rawJson: {} },
      },
      pending: ['plugin:updater|download_and_install'],
    });
    const page = await context.newPage();
    await page.goto(`${baseUrl}/auth`);
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('button', { name: 'Update Now' }).click({ timeout: 60_000 });
    // The notice itself, not the copy the notices read out to screen readers.
    const notice = page.locator('li', { hasText: 'Update Started' });
    await notice.waitFor();

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(await notice.isVisible()).toBe(true);
  });
});
