// The storage's own floor for a reload: which of the database file's blocks the page read from
// IndexedDB until its list was searchable, and how long reading exactly those blocks takes when
// they are fetched in batches straight from IndexedDB, without the engine.
import type { Page } from 'playwright-core';

/**
 * Notes the block of every single-block read the page makes from IndexedDB (the storage reads one
 * page per request), and every block a read of a run of blocks returns (the read-ahead), by file,
 * until `__pageReads.freeze()`. Given as text: the runner would add its own name helpers to a
 * function's source.
 */
export const WATCH_PAGE_READS = `(() => {
  const read = new Map();
  const order = [];
  let gets = 0;
  let runs = 0;
  let waited = 0;
  let frozen = false;
  // Time with at least one block request outstanding: overlapping requests count once.
  let outstanding = 0;
  let outstandingSince = 0;
  const timed = (request) => {
    if (outstanding++ === 0) outstandingSince = performance.now();
    const done = () => {
      if (--outstanding === 0) waited += performance.now() - outstandingSince;
    };
    request.addEventListener('success', done);
    request.addEventListener('error', done);
  };
  const note = (path, offset) => {
    if (!read.has(path)) read.set(path, new Set());
    read.get(path).add(offset);
    order.push([path, offset, Math.round(performance.now())]);
  };
  const get = IDBObjectStore.prototype.get;
  IDBObjectStore.prototype.get = function (query) {
    if (!frozen && this.name === 'blocks' && query instanceof IDBKeyRange && Array.isArray(query.lower)) {
      const [path, negativeOffset] = query.lower;
      gets += 1;
      note(path, -negativeOffset);
      const request = get.call(this, query);
      timed(request);
      return request;
    }
    return get.call(this, query);
  };
  const getAll = IDBObjectStore.prototype.getAll;
  IDBObjectStore.prototype.getAll = function (query, count) {
    const request = getAll.call(this, query, count);
    if (!frozen && this.name === 'blocks' && query instanceof IDBKeyRange && Array.isArray(query.lower)) {
      runs += 1;
      timed(request);
      request.addEventListener('success', () => {
        for (const block of request.result) note(block.path, -block.offset);
      });
    }
    return request;
  };
  globalThis.__pageReads = {
    freeze: () => { frozen = true; },
    byFile: () => [...read].map(([path, offsets]) => ({ path, offsets: [...offsets] })),
    gets: () => gets,
    runs: () => runs,
    waited: () => waited,
    order: () => order,
  };
})();`;

/** Stops noting reads; what was read so far is what the floor reads. */
export const freezePageReads = (page: Page) =>
  page.evaluate(() =>
    (globalThis as unknown as { __pageReads?: { freeze(): void } }).__pageReads?.freeze(),
  );

export interface RawRead {
  /** Reads of one block the page made, a block read twice counting twice. */
  pageGets: number;
  /** Reads of a run of blocks the page made. */
  runGets: number;
  /** Time the page had a block request outstanding. */
  waitedMs: number;
  blocks: number;
  mb: number;
  ms: number;
}

/**
 * Reads the blocks the page noted, from the IndexedDB database `databaseName`, in batches of up
 * to `batch` neighbouring blocks (`pageSize` apart) per request, `inFlight` requests under way at
 * a time (one after another by default).
 */
export function rawReadOfNotedPages(
  page: Page,
  databaseName: string,
  pageSize: number,
  { batch = 64, inFlight = 1 }: { batch?: number; inFlight?: number } = {},
): Promise<RawRead> {
  return page.evaluate(
    async ({ name, pageSize, perRequest, inFlight }) => {
      const reads = (
        globalThis as unknown as {
          __pageReads: {
            byFile(): { path: string; offsets: number[] }[];
            gets(): number;
            runs(): number;
            waited(): number;
          };
        }
      ).__pageReads;
      // Runs of neighbouring blocks, each read by one request. Offsets are stored negated, so a
      // run from `first` to `last` is the key range [-last, -first].
      const runs: [path: string, first: number, last: number][] = [];
      for (const { path, offsets } of reads.byFile()) {
        offsets.sort((a, b) => a - b);
        let at = 0;
        while (at < offsets.length) {
          let end = at + 1;
          while (
            end < offsets.length &&
            end - at < perRequest &&
            offsets[end]! - offsets[end - 1]! === pageSize
          )
            end += 1;
          runs.push([path, offsets[at]!, offsets[end - 1]!]);
          at = end;
        }
      }
      // No named functions in here: the runner would add its name helpers, unknown to the page.
      const opening = indexedDB.open(name);
      const database = await new Promise<IDBDatabase>((resolve, reject) => {
        opening.onsuccess = () => resolve(opening.result);
        opening.onerror = () => reject(opening.error);
      });
      let blocks = 0;
      let bytes = 0;
      const started = performance.now();
      try {
        const store = database.transaction('blocks', 'readonly').objectStore('blocks');
        let next = 0;
        await Promise.all(
          Array.from({ length: inFlight }, async () => {
            while (next < runs.length) {
              const [path, first, last] = runs[next++]!;
              const reading = store.getAll(
                IDBKeyRange.bound([path, -last], [path, -first, Infinity]),
              );
              const rows = await new Promise<unknown[]>((resolve, reject) => {
                reading.onsuccess = () => resolve(reading.result);
                reading.onerror = () => reject(reading.error);
              });
              for (const row of rows as { data: Uint8Array }[]) {
                blocks += 1;
                bytes += row.data.byteLength;
              }
            }
          }),
        );
      } finally {
        database.close();
      }
      return {
        pageGets: reads.gets(),
        runGets: reads.runs(),
        waitedMs: reads.waited(),
        blocks,
        mb: bytes / 1e6,
        ms: performance.now() - started,
      };
    },
    { name: databaseName, pageSize, perRequest: batch, inFlight },
  );
}

/** Every block the page read until frozen, in the order read: [file, offset, page time in ms]. */
export const pageReadOrder = (page: Page) =>
  page.evaluate(() =>
    (
      globalThis as unknown as { __pageReads: { order(): [string, number, number][] } }
    ).__pageReads.order(),
  );
