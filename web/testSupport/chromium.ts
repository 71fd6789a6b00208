// The one way tests, benchmarks and the brand-image script start the machine's Chromium: headless,
// no downloads, and none of the background connections this machine's closed network would refuse.
import { chromium, type BrowserContext, type LaunchOptions } from 'playwright-core';

export const CHROMIUM_EXECUTABLE = '/usr/bin/chromium';

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export const chromiumLaunchOptions: LaunchOptions = {
  executablePath: CHROMIUM_EXECUTABLE,
  headless: true,
  args: CHROMIUM_ARGS,
};

/** A browser with its own profile folder, for tests that need storage to outlive a page. */
export function launchChromiumWithProfile(
  userDataDir: string,
  options: Parameters<typeof chromium.launchPersistentContext>[1] = {},
): Promise<BrowserContext> {
  return chromium.launchPersistentContext(userDataDir, { ...chromiumLaunchOptions, ...options });
}
