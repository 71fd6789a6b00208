import { afterEach, describe, expect, it } from 'vitest';
import { CHAT_WIDTH_KEY } from '@/data/chatWidthKey';
import { dragStep, loadChatWidth } from './chatPanelWidth';

describe('chat panel width', () => {
  afterEach(() => localStorage.clear());

  it.each([
    { stored: null, width: 600 },
    { stored: '420', width: 420 },
    { stored: '512.5', width: 512.5 },
    { stored: 'wide', width: 600 },
    { stored: '', width: 600 },
  ])('stored $stored gives $width', ({ stored, width }) => {
    if (stored !== null) localStorage.setItem(CHAT_WIDTH_KEY, stored);
    expect(loadChatWidth()).toBe(width);
  });

  // A window 1000 pixels wide: minimum 150, maximum 900.
  it.each([
    { name: 'moving left widens', x: 400, step: { close: false, width: 700 } },
    { name: 'moving right narrows', x: 700, step: { close: false, width: 400 } },
    { name: 'never wider than the window minus 100', x: -500, step: { close: false, width: 900 } },
    { name: 'right under the minimum closes', x: 960, step: { close: true } },
    { name: 'right to exactly the minimum stays open', x: 950, step: { close: false, width: 150 } },
  ])('$name', ({ x, step }) => {
    expect(dragStep(500, 600, x, 1000)).toEqual(step);
  });

  it('a width already under the minimum is raised when the pointer moves left', () => {
    expect(dragStep(500, 100, 490, 1000)).toEqual({ close: false, width: 150 });
  });
});
