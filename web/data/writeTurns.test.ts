// Writes keep the order they were asked for, when one of them waits for the next paint.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAINT_WAIT_LIMIT_MS } from './afterNextPaint';
import { writeTurn } from './writeTurns';

let frames: FrameRequestCallback[] = [];

/** Runs the frame callbacks asked for so far, then the tasks they queued (after the paint). */
async function paint() {
  const due = frames;
  frames = [];
  for (const callback of due) callback(performance.now());
  await vi.advanceTimersByTimeAsync(0);
}

/** Starts each write in its turn and records the order they start in. */
function starter() {
  const started: string[] = [];
  const start = (name: string, afterPaint: boolean) => {
    const turn = writeTurn(afterPaint);
    if (!turn) started.push(name);
    else void turn.then(() => started.push(name));
  };
  return { started, start };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => {
    frames.push(callback);
    return frames.length;
  });
});

afterEach(async () => {
  // Lets every turn still waiting go, so the next case starts with none.
  await paint();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  frames = [];
});

describe('write turns', () => {
  it('a write with nothing waiting before it starts at once', () => {
    expect(writeTurn(false)).toBeNull();
  });

  it('a write after the paint waits for it; writes asked for later wait behind it', async () => {
    const { started, start } = starter();
    start('content a', true);
    start('language', false);
    start('content b', true);
    await Promise.resolve();
    expect(started).toEqual([]);
    await paint();
    expect(started).toEqual(['content a', 'language']);
    await paint();
    expect(started).toEqual(['content a', 'language', 'content b']);
    expect(writeTurn(false)).toBeNull();
  });

  it.each([
    {
      case: 'a hidden page, which paints nothing',
      before: () => vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden'),
      after: () => vi.advanceTimersByTimeAsync(0),
    },
    {
      case: 'no frame within the limit',
      before: () => undefined,
      after: () => vi.advanceTimersByTimeAsync(PAINT_WAIT_LIMIT_MS),
    },
  ])('starts without a frame on $case', async ({ before, after }) => {
    before();
    const { started, start } = starter();
    start('content', true);
    start('title', false);
    await after();
    expect(started).toEqual(['content', 'title']);
  });
});
