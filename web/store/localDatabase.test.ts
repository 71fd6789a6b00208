import { describe, expect, it } from 'vitest';
import { keepsFileLocked } from './localDatabase';

describe('keepsFileLocked', () => {
  it.each([
    ['the desktop shell', undefined, true, true],
    ['a browser, where other tabs open the same database', undefined, false, false],
    ['a benchmark build asking for it in a browser', ' exclusive ', false, true],
    ['a benchmark build asking for the browser mode in the desktop shell', 'normal', true, false],
    ['an unknown setting', 'sometimes', false, false],
  ])('%s', (_, built, desktopShell, expected) => {
    expect(keepsFileLocked(built, desktopShell)).toBe(expected);
  });
});
