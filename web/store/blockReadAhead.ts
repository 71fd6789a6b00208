// What the storage's read-ahead keeps for one database file: runs of neighbouring blocks fetched
// with one request each, until anything could have changed them. A reload's list reads the
// fragment rows' pages one after another in file order (mostly downwards), each a request to
// IndexedDB of its own; a run of them comes in one request several times faster, and the next run
// is fetched while the engine works through the current one.

/** A stored block as the file system keeps it: its file, minus its offset, version, bytes. */
export interface StoredBlock {
  path: string;
  offset: number;
  version: number;
  data: Uint8Array;
}

/** Blocks at offsets `from` to `to`, `from` < `to`, both included. */
export interface BlockRun {
  from: number;
  to: number;
}

/**
 * Fetches a run's stored blocks in key order (offset falling, then version rising), through the
 * same queue as every other storage request, so it sees exactly what was queued before it.
 */
export type FetchRun = (run: BlockRun) => Promise<StoredBlock[]>;

/** The bytes one run fetches and the bytes kept at most, whatever the page size. */
export const RUN_BYTES = 1024 * 1024;
/**
 * A run is fetched in parts of at most this many bytes, all asked for at once: IndexedDB answers
 * several small requests under way together four to five times as fast as one request for them
 * all (77 MB of 16 KiB blocks: 1.0 s in runs of 64 blocks one after another, 0.21–0.23 s in parts
 * of 8 blocks with 4 or 8 under way; 0.31–0.53 s in parts of 16).
 */
export const PART_BYTES = 128 * 1024;
export const KEPT_BYTES = 4 * 1024 * 1024;
/**
 * Reads this many blocks apart or nearer count as moving through the file: at 50,000 snippets the
 * list also reads every fifth page or so just ahead of the run it reads page by page.
 */
const NEAR_BLOCKS = 16;
/**
 * The blocks of a first run. Each run fetched because reads reached the one before is twice as
 * long, up to `RUN_BYTES`: a short statement reading a few neighbouring pages fetches a few.
 */
export const FIRST_RUN_BLOCKS = 4;

interface Fetch extends BlockRun {
  generation: number;
  blocks: Promise<StoredBlock[] | null>;
}

export class BlockReadAhead {
  /** By offset, in the order fetched or last used (oldest first). */
  private readonly kept = new Map<number, Uint8Array>();
  private keptBytes = 0;
  /** Changes whenever the kept blocks are dropped; a fetch begun before then keeps nothing. */
  private generation = 0;
  private fetching: Fetch | null = null;
  private lastOffset: number | null = null;
  /** -1 while the last read was just below the one before, 1 just above, else 0. */
  private direction = 0;
  private runBlocks = FIRST_RUN_BLOCKS;

  constructor(
    private readonly fetchRun: FetchRun,
    private readonly runBytes = RUN_BYTES,
    private readonly keptLimit = KEPT_BYTES,
  ) {}

  /**
   * The `size`-byte block at `offset` as the storage holds it now, from a run fetched ahead or one
   * fetched for it; null when reads are not moving through the file (read the block alone).
   */
  async read(offset: number, size: number): Promise<Uint8Array | null> {
    this.note(offset, size);
    const kept = this.kept.get(offset);
    if (kept && kept.byteLength === size) {
      this.kept.delete(offset);
      this.kept.set(offset, kept);
      this.fetchNextRun(offset, size);
      return kept;
    }
    const fetching = this.fetching;
    // A fetch queued before any change since covers the block: what it returns is current.
    if (fetching && fetching.generation === this.generation && covers(fetching, offset)) {
      const found = pick(await fetching.blocks, offset, size);
      if (found) {
        this.fetchNextRun(offset, size);
        return found;
      }
    }
    const run = this.direction === 0 ? null : this.runFrom(offset, size);
    if (!run) return null;
    const found = pick(await this.fetch(run).blocks, offset, size);
    if (found) this.fetchNextRun(offset, size);
    return found;
  }

  /** Forgets every kept block, and what any fetch under way returns: the file may have changed. */
  drop(): void {
    this.generation += 1;
    this.kept.clear();
    this.keptBytes = 0;
    this.runBlocks = FIRST_RUN_BLOCKS;
  }

  get keptBlockCount(): number {
    return this.kept.size;
  }

  private note(offset: number, size: number): void {
    const last = this.lastOffset;
    this.lastOffset = offset;
    if (last === null || last === offset) return;
    this.direction = Math.abs(offset - last) <= NEAR_BLOCKS * size ? Math.sign(offset - last) : 0;
  }

  /** The run from `offset` on in the direction of travel, up to blocks already kept. */
  private runFrom(offset: number, size: number): BlockRun | null {
    const count = Math.min(this.runBlocks, Math.max(1, Math.floor(this.runBytes / size)));
    let from = offset;
    let to = offset;
    for (let step = 1; step < count; step += 1) {
      const next = offset + this.direction * step * size;
      if (next < 0 || this.kept.has(next)) break;
      if (this.direction < 0) from = next;
      else to = next;
    }
    return from === to ? null : { from, to };
  }

  /**
   * Once fewer than a run's blocks lie kept ahead of `offset`, fetches the next run, longer than
   * the last: started while the current run is still being read, it is mostly there when the
   * engine reaches it (started at half a run, the engine waited for it most of the time).
   */
  private fetchNextRun(offset: number, size: number): void {
    if (this.direction === 0 || this.fetching) return;
    const most = Math.max(1, Math.floor(this.runBytes / size));
    for (let step = 1; step <= this.runBlocks; step += 1) {
      const next = offset + this.direction * step * size;
      if (next < 0) return;
      if (!this.kept.has(next)) {
        this.runBlocks = Math.min(this.runBlocks * 2, most);
        const run = this.runFrom(next, size);
        if (run) this.fetch(run);
        return;
      }
    }
  }

  private fetch(run: BlockRun): Fetch {
    const generation = this.generation;
    const fetch: Fetch = {
      ...run,
      generation,
      // A failed fetch keeps nothing; the block is then read alone, which reports the failure.
      blocks: this.fetchRun(run).then(
        (blocks) => {
          this.keep(blocks, generation);
          return blocks;
        },
        () => null,
      ),
    };
    this.fetching = fetch;
    void fetch.blocks.finally(() => {
      if (this.fetching === fetch) this.fetching = null;
    });
    return fetch;
  }

  /** Keeps each offset's first block (its newest version) unless something was dropped since. */
  private keep(blocks: readonly StoredBlock[], generation: number): void {
    if (generation !== this.generation) return;
    let previous: number | null = null;
    for (const block of blocks) {
      const offset = -block.offset;
      if (offset === previous) continue;
      previous = offset;
      const old = this.kept.get(offset);
      if (old) {
        this.keptBytes -= old.byteLength;
        this.kept.delete(offset);
      }
      this.kept.set(offset, block.data);
      this.keptBytes += block.data.byteLength;
    }
    for (const [offset, data] of this.kept) {
      if (this.keptBytes <= this.keptLimit) break;
      this.kept.delete(offset);
      this.keptBytes -= data.byteLength;
    }
  }
}

/** `run` cut into parts of at most `partBytes` bytes of offsets, highest first (key order). */
export function partsOf(run: BlockRun, partBytes = PART_BYTES): BlockRun[] {
  const parts: BlockRun[] = [];
  for (let to = run.to; to >= run.from; to -= partBytes)
    parts.push({ from: Math.max(run.from, to - partBytes + 1), to });
  return parts;
}

const covers = (run: BlockRun, offset: number) => run.from <= offset && offset <= run.to;

/** The block a single read of `offset` returns: the first, newest, of that offset in key order. */
function pick(blocks: readonly StoredBlock[] | null, offset: number, size: number) {
  const block = blocks?.find((stored) => -stored.offset === offset);
  return block && block.data.byteLength === size ? block.data : null;
}
