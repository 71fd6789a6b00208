import { describe, expect, inject, it } from 'vitest';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');

/** A desktop host that offers an update whose download never ends. */
function fakeHostWithUpdate() {
  const scope = window as unknown as Record<string, unknown>;
  let next = 1;
  scope.__TAVRIN_DESKTOP__ = true;
  scope.__TAVRIN_IPC__ = {
    invoke: async (cmd: string) => {
      if (cmd === 'plugin:updater|check')
        return { rid: 7, currentVersion: '0.1.4', version: '0.2.0', rawJson: {} };
      if (cmd === 'plugin:updater|download_and_install') return new Promise(() => {});
      if (cmd === 'plugin:event|listen') return next++;
      return null;
    },
    registerCallback: () => next++,
    unregisterCallback: () => {},
  };
}

describe('the update dialog and the keyboard', () => {
  const suite = browserForSuite();

  it('the first Escape closes the dialog even while a notice stands over it', async () => {
    const context = await suite.browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript(fakeHostWithUpdate);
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
