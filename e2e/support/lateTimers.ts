// Lets a test put the page's zero-delay timers behind the next input, as a busy machine does.
import type { Page } from 'playwright-core';

interface HeldTimers {
  held: Map<number, () => void>;
  setTimeout: typeof setTimeout;
  clearTimeout: typeof clearTimeout;
}

/**
 * Holds every zero-delay timer the page sets from now on (a cleared one is dropped); the returned
 * function restores the page's timers and runs the held ones in their order, reporting how many ran.
 */
export async function holdZeroDelayTimers(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const state: HeldTimers = {
      held: new Map(),
      setTimeout: window.setTimeout.bind(window),
      clearTimeout: window.clearTimeout.bind(window),
    };
    (window as unknown as { __heldTimers: HeldTimers }).__heldTimers = state;
    // Ids far above the browser's own, so clearing one never clears a real timer.
    let nextId = 1_000_000_000;
    window.setTimeout = ((handler: TimerHandler, delay?: number, ...args: unknown[]) => {
      if (delay || typeof handler !== 'function') return state.setTimeout(handler, delay, ...args);
      nextId += 1;
      state.held.set(nextId, () => (handler as (...values: unknown[]) => void)(...args));
      return nextId;
    }) as typeof setTimeout;
    window.clearTimeout = ((id?: number) => {
      if (id !== undefined && state.held.delete(id)) return;
      state.clearTimeout(id);
    }) as typeof clearTimeout;
  });
  return () =>
    page.evaluate(() => {
      const state = (window as unknown as { __heldTimers: HeldTimers }).__heldTimers;
      window.setTimeout = state.setTimeout;
      window.clearTimeout = state.clearTimeout;
      const due = [...state.held.values()];
      state.held.clear();
      for (const run of due) run();
      return due.length;
    });
}
