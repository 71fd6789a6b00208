import { describe, expect, it } from 'vitest';
import { BlockReadAhead, type StoredBlock } from './blockReadAhead';

const SIZE = 4;

const block = (offset: number, version: number, fill: number): StoredBlock => ({
  path: '/db',
  offset: -offset,
  version,
  data: new Uint8Array(SIZE).fill(fill),
});

/** Reads that give the cache a downward direction: the blocks at 12, then 8. */
function movingDown(ahead = new BlockReadAhead(4 * SIZE, 64 * SIZE)) {
  ahead.read(12, SIZE);
  ahead.read(8, SIZE);
  return ahead;
}

describe('the read-ahead of one database file', () => {
  it.each([
    { case: 'no direction yet', reads: [40], run: null },
    { case: 'moving down', reads: [48, 44], run: { from: 32, to: 44 } },
    { case: 'moving up', reads: [36, 40], run: { from: 40, to: 52 } },
    { case: 'moving down near the start of the file', reads: [8, 4], run: { from: 0, to: 4 } },
    { case: 'a far jump keeps the direction', reads: [48, 44, 400], run: { from: 388, to: 400 } },
  ])('fetches the run around a missed block: $case', ({ reads, run }) => {
    const ahead = new BlockReadAhead(4 * SIZE, 64 * SIZE);
    for (const offset of reads) expect(ahead.read(offset, SIZE)).toBeNull();
    expect(ahead.runFor(reads.at(-1)!, SIZE)).toEqual(run);
  });

  it('stops a run before a block it holds already', () => {
    const ahead = movingDown();
    ahead.keep([block(0, 0, 1)], ahead.current);
    expect(ahead.runFor(8, SIZE)).toEqual({ from: 4, to: 8 });
  });

  it('answers with the newest version of each block, as a single read of the storage would', () => {
    const ahead = movingDown();
    // Key order: offset falling, then version rising (a newer write has a lower version).
    ahead.keep([block(8, -3, 7), block(8, -2, 6), block(4, -1, 5)], ahead.current);
    expect([...ahead.read(8, SIZE)!]).toEqual([7, 7, 7, 7]);
    expect([...ahead.read(4, SIZE)!]).toEqual([5, 5, 5, 5]);
    expect(ahead.read(0, SIZE)).toBeNull();
    // A read of another length (the file's header) is never answered from a kept block.
    expect(ahead.read(4, 2)).toBeNull();
  });

  it('keeps nothing a fetch returns once the file may have changed since it began', () => {
    const ahead = movingDown();
    ahead.keep([block(4, 0, 1)], ahead.current);
    const begun = ahead.current;
    ahead.drop();
    expect(ahead.read(4, SIZE)).toBeNull();
    ahead.keep([block(0, 0, 2)], begun);
    expect(ahead.read(0, SIZE)).toBeNull();
    expect(ahead.keptBlockCount).toBe(0);
  });

  it('holds at most its limit, dropping the blocks least recently used', () => {
    const ahead = new BlockReadAhead(4 * SIZE, 3 * SIZE);
    ahead.keep([block(8, 0, 1), block(4, 0, 2), block(0, 0, 3)], ahead.current);
    expect(ahead.read(8, SIZE)).not.toBeNull();
    ahead.keep([block(12, 0, 4)], ahead.current);
    expect(ahead.keptBlockCount).toBe(3);
    expect(ahead.read(4, SIZE)).toBeNull();
    expect(ahead.read(8, SIZE)).not.toBeNull();
    expect(ahead.read(12, SIZE)).not.toBeNull();
  });
});
