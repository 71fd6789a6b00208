// Library writes start in the order they were asked for. A write may first wait for the next frame
// to be painted (a keystroke's content write: its statement holds the page's only thread for
// longer than a frame would take); the writes asked for after it wait with it, so none overtakes
// it and the stored rows and the upload queue keep the order of the person's changes.
import { afterNextPaint } from './afterNextPaint';

let last: Promise<void> = Promise.resolve();
let waiting = 0;

/**
 * The moment this write may start: after the writes asked for before it, and after the next paint
 * when `afterPaint`. Null when it may start at once (nothing asked for before it still waits).
 */
export function writeTurn(afterPaint: boolean): Promise<void> | null {
  if (!afterPaint && waiting === 0) return null;
  waiting += 1;
  const turn = last.then(() => (afterPaint ? afterNextPaint() : undefined));
  last = turn.then(() => {
    waiting -= 1;
  });
  return last;
}
