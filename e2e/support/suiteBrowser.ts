// One Chromium per suite, with each test's profiles closed behind it. Kept apart from browser.ts,
// which the benchmarks import outside a test runner.
import type { Browser } from 'playwright-core';
import { afterAll, afterEach, beforeAll } from 'vitest';
import { launchBrowser } from './browser';

export interface SuiteBrowser {
  /** The suite's browser; launched before its first test, so read it inside a test or hook. */
  readonly browser: Browser;
}

/**
 * Registers, in the enclosing `describe` (or file), hooks that launch Chromium before the first
 * test, close every browser context a test left open after it, and close Chromium after the last.
 */
export function browserForSuite(): SuiteBrowser {
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser();
  });
  afterEach(async () => {
    for (const context of browser?.contexts() ?? []) await context.close();
  });
  afterAll(async () => {
    await browser?.close();
  });
  return {
    get browser() {
      if (!browser)
        throw new Error('The suite browser is launched in beforeAll; read it in a test');
      return browser;
    },
  };
}
