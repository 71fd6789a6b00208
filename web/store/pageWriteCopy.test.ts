import { describe, expect, it } from 'vitest';
import { CopiedOncePage } from './pageWriteCopy';

describe('a written page copied once', () => {
  it('hands out one copy of the page as it was when first asked, however often', () => {
    const memory = new Uint8Array([1, 2, 3, 4]);
    const page = new CopiedOncePage(memory.subarray(1, 3));
    expect(page.length).toBe(2);
    expect(page.byteLength).toBe(2);
    const first = page.slice();
    // The engine reuses its memory once the write step returns.
    memory.fill(9);
    expect(page.slice()).toBe(first);
    expect([...first]).toEqual([2, 3]);
    expect(first.buffer).not.toBe(memory.buffer);
  });
});
