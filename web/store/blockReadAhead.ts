// What the storage's read-ahead keeps for one database file: the blocks fetched around a block the
// engine asked for, until anything could have changed them. A reload's list reads the fragment
// rows' pages one after another in file order (mostly downwards), each a request to IndexedDB of its
// own; fetching a run of neighbours in one request hands them over several times faster.

/** A stored block as the file system keeps it: its file, minus its offset, version, bytes. */
export interface StoredBlock {
  path: string;
  offset: number;
  version: number;
  data: Uint8Array;
}

/** The blocks to fetch for a missed read: offsets `from` to `to`, `from` ≤ `to`, both included. */
export interface BlockRun {
  from: number;
  to: number;
}

/** The bytes one run may fetch and the bytes kept at most, whatever the page size. */
export const RUN_BYTES = 1024 * 1024;
export const KEPT_BYTES = 4 * 1024 * 1024;

export class BlockReadAhead {
  /** By offset, in the order fetched or last used (oldest first). */
  private readonly kept = new Map<number, Uint8Array>();
  private keptBytes = 0;
  /** Changes whenever the kept blocks are dropped; a fetch begun before then keeps nothing. */
  private generation = 0;
  private lastOffset: number | null = null;
  /** -1 while reads move down the file, 1 up, 0 before two reads near each other. */
  private direction = 0;

  constructor(
    private readonly runBytes = RUN_BYTES,
    private readonly keptLimit = KEPT_BYTES,
  ) {}

  /**
   * The kept copy of the `size`-byte block at `offset`, noting the read either way; null when not
   * kept (the read goes to the storage).
   */
  read(offset: number, size: number): Uint8Array | null {
    this.note(offset);
    const data = this.kept.get(offset);
    if (!data || data.byteLength !== size) return null;
    this.kept.delete(offset);
    this.kept.set(offset, data);
    return data;
  }

  /**
   * The run to fetch for a missed read of the block at `offset` (`size` bytes each): the block and
   * its neighbours in the direction reads have been moving, up to blocks already kept; null when
   * reads have no direction yet (one block is fetched as before).
   */
  runFor(offset: number, size: number): BlockRun | null {
    if (this.direction === 0) return null;
    const count = Math.max(1, Math.floor(this.runBytes / size));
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

  /** The generation to hand back to `keep` with what a fetch begun now returns. */
  get current(): number {
    return this.generation;
  }

  /**
   * Keeps the blocks of a fetched run, given in key order (offset falling, then version rising):
   * for each offset the first, the newest version, which is the one a single read returns. Kept
   * only if nothing was dropped since the fetch began (it may predate a write).
   */
  keep(blocks: readonly StoredBlock[], generation: number): void {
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

  /** Forgets every kept block, and any fetch still under way: the file may have changed. */
  drop(): void {
    this.generation += 1;
    this.kept.clear();
    this.keptBytes = 0;
  }

  get keptBlockCount(): number {
    return this.kept.size;
  }

  private note(offset: number): void {
    const last = this.lastOffset;
    this.lastOffset = offset;
    if (last === null || last === offset) return;
    // A jump further than one run (another table's page, an index) keeps the direction.
    if (Math.abs(offset - last) <= this.runBytes) this.direction = offset > last ? 1 : -1;
  }
}
