import { describe, expect, it } from 'vitest';
import { BlockReadAhead, partsOf, type BlockRun, type StoredBlock } from './blockReadAhead';

const SIZE = 4;
/** Runs of 4 blocks; up to 64 kept. */
const RUN = 4 * SIZE;

/**
 * A stored file of 16 blocks whose bytes are `fill` (the offset unless changed), and its fetches:
 * each returns what the file held when it was made, in key order, once `settle` is called (at once
 * when `immediate`); `settle` returns once the read-ahead has taken in what they returned.
 */
function storedFile({ immediate = true, runBytes = RUN } = {}) {
  const fills = new Map<number, number[]>();
  for (let offset = 0; offset < 16 * SIZE; offset += SIZE) fills.set(offset, [offset]);
  const fetched: BlockRun[] = [];
  const waiting: { resolve: () => void; fetch: Promise<StoredBlock[]> }[] = [];
  const fetchRun = ({ from, to }: BlockRun) => {
    fetched.push({ from, to });
    const blocks: StoredBlock[] = [];
    for (let offset = to; offset >= from; offset -= SIZE)
      (fills.get(offset) ?? []).forEach((fill, index) =>
        blocks.push({
          path: '/db',
          offset: -offset,
          version: index,
          data: new Uint8Array(SIZE).fill(fill),
        }),
      );
    if (immediate) return Promise.resolve(blocks);
    let resolve = () => {};
    const fetch = new Promise<StoredBlock[]>((settle) => {
      resolve = () => settle(blocks);
    });
    waiting.push({ resolve, fetch });
    return fetch;
  };
  return {
    ahead: new BlockReadAhead(fetchRun, runBytes, 64 * SIZE),
    fetched,
    /** A write: the newest version first, as the storage's keys order them. */
    change: (offset: number, fill: number) => fills.get(offset)!.unshift(fill),
    settle: async () => {
      const settling = waiting.splice(0);
      for (const { resolve } of settling) resolve();
      // Settles after the read-ahead's own handlers of the same fetches.
      await Promise.all(settling.map(({ fetch }) => fetch));
    },
  };
}

const fillOf = (data: Uint8Array | null) => (data ? data[0] : null);

describe('the read-ahead of one database file', () => {
  it.each([
    { case: 'a first read', reads: [40], runs: [], answered: [null] },
    {
      case: 'moving down',
      reads: [48, 44],
      runs: [
        { from: 32, to: 44 },
        { from: 16, to: 28 },
      ],
      answered: [null, 44],
    },
    {
      case: 'moving up',
      reads: [36, 40],
      runs: [
        { from: 40, to: 52 },
        { from: 56, to: 68 },
      ],
      answered: [null, 40],
    },
    { case: 'down to the start', reads: [8, 4], runs: [{ from: 0, to: 4 }], answered: [null, 4] },
    { case: 'far apart', reads: [200, 8, 120], runs: [], answered: [null, null, null] },
  ])(
    'reads ahead only while reads move through the file: $case',
    async ({ reads, runs, answered }) => {
      const { ahead, fetched } = storedFile();
      const results = [];
      for (const offset of reads) results.push(fillOf(await ahead.read(offset, SIZE)));
      expect(results).toEqual(answered);
      expect(fetched).toEqual(runs);
    },
  );

  it('answers with the newest version of a block, as a single read of the storage would', async () => {
    const { ahead, change } = storedFile();
    change(40, 99);
    await ahead.read(48, SIZE);
    expect(fillOf(await ahead.read(44, SIZE))).toBe(44);
    expect(fillOf(await ahead.read(40, SIZE))).toBe(99);
    // A read of another length (the file's header) is never answered from a kept block.
    expect(await ahead.read(36, 2)).toBeNull();
  });

  it('fetches the next run while the kept one is read, and answers from it', async () => {
    const { ahead, fetched } = storedFile();
    await ahead.read(60, SIZE);
    for (const offset of [56, 52, 48, 44, 40, 36])
      expect(fillOf(await ahead.read(offset, SIZE))).toBe(offset);
    expect(fetched).toEqual([
      { from: 44, to: 56 },
      { from: 28, to: 40 },
      { from: 12, to: 24 },
    ]);
  });

  it('makes each run that reads reached longer, and the first after a change short again', async () => {
    const { ahead, fetched } = storedFile({ runBytes: 16 * SIZE });
    for (let offset = 60; offset >= 0; offset -= SIZE)
      expect(fillOf(await ahead.read(offset, SIZE))).toBe(offset === 60 ? null : offset);
    ahead.drop();
    expect(fillOf(await ahead.read(24, SIZE))).toBe(24);
    expect(fetched).toEqual([
      { from: 44, to: 56 },
      { from: 12, to: 40 },
      { from: 0, to: 8 },
      { from: 24, to: 36 },
      { from: 40, to: 68 },
    ]);
  });

  it('reads anew a block changed after the run holding it was fetched', async () => {
    const { ahead, fetched, change } = storedFile();
    await ahead.read(60, SIZE);
    await ahead.read(56, SIZE);
    change(48, 77);
    ahead.drop();
    expect(fillOf(await ahead.read(52, SIZE))).toBe(52);
    expect(fillOf(await ahead.read(48, SIZE))).toBe(77);
    expect(fetched).toEqual([
      { from: 44, to: 56 },
      { from: 28, to: 40 },
      { from: 40, to: 52 },
      { from: 24, to: 36 },
    ]);
  });

  /** Reads down to 48, which starts the fetch of the run from 40 down; that is still under way. */
  async function fetchingAheadUnderWay() {
    const file = storedFile({ immediate: false });
    await file.ahead.read(60, SIZE);
    const first = file.ahead.read(56, SIZE);
    await file.settle();
    expect(fillOf(await first)).toBe(56);
    expect(fillOf(await file.ahead.read(52, SIZE))).toBe(52);
    expect(fillOf(await file.ahead.read(48, SIZE))).toBe(48);
    expect(file.fetched.at(-1)).toEqual({ from: 28, to: 40 });
    return file;
  }

  it('does not answer from a fetch under way once the file may have changed', async () => {
    const { ahead, change, settle } = await fetchingAheadUnderWay();
    change(40, 55);
    ahead.drop();
    const changed = ahead.read(40, SIZE);
    await settle();
    expect(fillOf(await changed)).toBe(55);
  });

  it('keeps nothing a fetch under way returns once the file may have changed', async () => {
    const { ahead, change, settle } = await fetchingAheadUnderWay();
    change(40, 55);
    ahead.drop();
    await settle();
    const next = ahead.read(44, SIZE);
    await settle();
    expect(fillOf(await next)).toBe(44);
    expect(fillOf(await ahead.read(40, SIZE))).toBe(55);
  });

  it('holds at most its limit, dropping the blocks least recently used', async () => {
    const fills = Array.from({ length: 16 }, (_, index) => index * SIZE);
    const ahead = new BlockReadAhead(
      async ({ from, to }) =>
        fills
          .filter((offset) => offset >= from && offset <= to)
          .reverse()
          .map((offset) => ({
            path: '/db',
            offset: -offset,
            version: 0,
            data: new Uint8Array(SIZE).fill(offset),
          })),
      RUN,
      3 * SIZE,
    );
    await ahead.read(60, SIZE);
    await ahead.read(56, SIZE);
    expect(ahead.keptBlockCount).toBeLessThanOrEqual(3);
  });
});

describe('the parts a run is fetched in', () => {
  it.each([
    { case: 'a run within one part', run: { from: 0, to: 48 }, parts: [[0, 48]] },
    { case: 'a run of exactly one part', run: { from: 16, to: 79 }, parts: [[16, 79]] },
    {
      case: 'a longer run, highest offsets first',
      run: { from: 0, to: 144 },
      parts: [
        [81, 144],
        [17, 80],
        [0, 16],
      ],
    },
    { case: 'one block', run: { from: 32, to: 32 }, parts: [[32, 32]] },
  ])('$case', ({ run, parts }) => {
    expect(partsOf(run, 64).map(({ from, to }) => [from, to])).toEqual(parts);
  });
});
