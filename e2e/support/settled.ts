// Waits on what a page shows being done, instead of on time.
import type { Locator, Page } from 'playwright-core';

/**
 * Resolves once the page's fonts are in and every finite animation and transition running in it
 * (or within `scope`) has finished: entry slides, fades, hover transitions. Endless ones (spinners)
 * are left running.
 */
export async function animationsDone(target: Page | Locator): Promise<void> {
  const settle = async (root: Element | null) => {
    await document.fonts.ready;
    const running = (root ? root.getAnimations({ subtree: true }) : document.getAnimations())
      .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
      .map((animation) => animation.finished.catch(() => undefined));
    await Promise.all(running);
    // One frame more so that what the animations left is drawn.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  };
  if ('goto' in target) await target.evaluate(settle, null);
  else await target.evaluate(settle);
}

/**
 * The one place a test waits out a window of time: for an absence that no later event can show
 * (a cancelled answer that must change nothing once it arrives). `check` runs after `ms`; on a slow
 * machine the window may close before the thing would have happened, so prefer a positive signal
 * wherever the page gives one.
 */
export async function expectNothingWithin(ms: number, check: () => Promise<void>): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, ms));
  await check();
}
