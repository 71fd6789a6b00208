/**
 * Longest wait for a frame. A hidden page paints none, and its writes must not wait for it to be
 * shown again.
 */
export const PAINT_WAIT_LIMIT_MS = 100;

/**
 * Settles once the next frame has been painted: a task queued from the frame's callback runs after
 * the paint. On a hidden page, or when no frame comes within the limit, it settles without one.
 */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (document.visibilityState === 'hidden' || typeof requestAnimationFrame !== 'function') {
      resolve();
      return;
    }
    const limit = setTimeout(resolve, PAINT_WAIT_LIMIT_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0),
    );
  });
}
