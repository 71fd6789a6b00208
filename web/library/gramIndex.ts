// Which kept snippets hold each 1-, 2- and 3-character piece of their lower-cased fields. A text
// holding a query holds all of the query's pieces, so the snippets lacking one of them are ruled
// out without reading their text; only the rest are searched through.
//
// Pieces are counted by bucket: a single code unit has one of its own; two- and three-unit pieces
// are hashed into 2^17 and 2^18 buckets, where two pieces sharing one only let a few more
// snippets through to the text search. Snippets are numbered by slot. A bucket found in few
// snippets keeps their slots in a short list, one found in many keeps a bit per slot, whichever
// is smaller.

const UNIGRAMS = 1 << 16;
const BIGRAM_MASK = (1 << 17) - 1;
const TRIGRAM_MASK = (1 << 18) - 1;
const BIGRAM_BASE = UNIGRAMS;
const TRIGRAM_BASE = BIGRAM_BASE + BIGRAM_MASK + 1;
const BUCKETS = TRIGRAM_BASE + TRIGRAM_MASK + 1;

const EMPTY = new Uint32Array(0);

const bigram = (a: number, b: number) =>
  BIGRAM_BASE + ((Math.imul((a << 16) | b, 0x9e3779b1) >>> 13) & BIGRAM_MASK);

function trigram(a: number, b: number, c: number): number {
  const mixed = Math.imul(((a << 16) | b) ^ Math.imul(c, 0x85ebca6b), 0x9e3779b1);
  return TRIGRAM_BASE + ((mixed ^ (mixed >>> 15)) & TRIGRAM_MASK);
}

/** The buckets a text holding `lowerQuery` has: its 3-unit pieces, or itself if shorter. */
function queryBuckets(lowerQuery: string): number[] {
  const code = (at: number) => lowerQuery.charCodeAt(at);
  if (lowerQuery.length === 1) return [code(0)];
  if (lowerQuery.length === 2) return [bigram(code(0), code(1))];
  const buckets: number[] = [];
  for (let at = 0; at + 3 <= lowerQuery.length; at += 1)
    buckets.push(trigram(code(at), code(at + 1), code(at + 2)));
  return buckets;
}

export class GramIndex {
  /** Slots the bit sets have room for; a multiple of 32. */
  private capacity = 1024;
  // Each bucket's snippets: a list of slots, or once that is longer than a bit set, a bit set.
  // `posting` has, per bucket, 0 for neither, n > 0 for `lists[n - 1]`, n < 0 for `bitSets[-n - 1]`.
  private posting = new Int32Array(BUCKETS);
  private lists: number[][] = [];
  private bitSets: Uint32Array[] = [];
  // The buckets already counted for the snippet being added or removed: marked with the pass's
  // number, a byte (small enough to stay in the processor's cache), cleared when it wraps.
  private seen = new Uint8Array(BUCKETS);
  private pass = 0;
  private found = new Int32Array(1 << 12);

  /** Notes the pieces of `fields` (lower-cased) for `slot`. */
  add(slot: number, fields: readonly string[]): void {
    while (slot >= this.capacity) this.grow();
    const count = this.distinctBuckets(fields);
    for (let i = 0; i < count; i += 1) this.addSlot(this.found[i]!, slot);
  }

  /** Takes back what `add` noted for the same slot and fields. */
  remove(slot: number, fields: readonly string[]): void {
    const count = this.distinctBuckets(fields);
    for (let i = 0; i < count; i += 1) this.removeSlot(this.found[i]!, slot);
  }

  /** One bit per slot: set for every snippet that may hold `lowerQuery` (not empty). */
  candidates(lowerQuery: string): Uint32Array {
    const words = this.capacity >>> 5;
    let result: Uint32Array | null = null;
    for (const bucket of queryBuckets(lowerQuery)) {
      const at = this.posting[bucket]!;
      let bits = at < 0 ? this.bitSets[-at - 1]! : null;
      if (!bits) {
        const list = at > 0 ? this.lists[at - 1]! : [];
        if (!list.length) return EMPTY;
        bits = new Uint32Array(words);
        for (const slot of list) bits[slot >>> 5]! |= 1 << (slot & 31);
      }
      if (!result) result = Uint32Array.from(bits);
      else for (let word = 0; word < words; word += 1) result[word]! &= bits[word]!;
    }
    return result ?? EMPTY;
  }

  /** Puts the buckets of the pieces of `fields` into `found`, once each; returns their count. */
  private distinctBuckets(fields: readonly string[]): number {
    const pass = (this.pass = (this.pass % 255) + 1);
    const seen = this.seen;
    if (pass === 1) seen.fill(0);
    // At most three pieces start at each code unit.
    const most = 3 * fields.reduce((sum, text) => sum + text.length, 0);
    if (this.found.length < most) this.found = new Int32Array(most);
    const found = this.found;
    let count = 0;
    for (const text of fields) {
      const last = text.length - 1;
      for (let at = 0; at <= last; at += 1) {
        const a = text.charCodeAt(at);
        if (seen[a] !== pass) {
          seen[a] = pass;
          found[count++] = a;
        }
        if (at === last) break;
        const b = text.charCodeAt(at + 1);
        const two = bigram(a, b);
        if (seen[two] !== pass) {
          seen[two] = pass;
          found[count++] = two;
        }
        if (at + 1 === last) continue;
        const three = trigram(a, b, text.charCodeAt(at + 2));
        if (seen[three] !== pass) {
          seen[three] = pass;
          found[count++] = three;
        }
      }
    }
    return count;
  }

  private addSlot(bucket: number, slot: number): void {
    const at = this.posting[bucket]!;
    if (at < 0) {
      this.bitSets[-at - 1]![slot >>> 5]! |= 1 << (slot & 31);
      return;
    }
    if (at === 0) {
      this.posting[bucket] = this.lists.push([slot]);
      return;
    }
    const list = this.lists[at - 1]!;
    list.push(slot);
    if (list.length > this.capacity >>> 5) {
      const bits = new Uint32Array(this.capacity >>> 5);
      for (const each of list) bits[each >>> 5]! |= 1 << (each & 31);
      this.lists[at - 1] = [];
      this.posting[bucket] = -this.bitSets.push(bits);
    }
  }

  private removeSlot(bucket: number, slot: number): void {
    const at = this.posting[bucket]!;
    if (at < 0) {
      this.bitSets[-at - 1]![slot >>> 5]! &= ~(1 << (slot & 31));
      return;
    }
    const list = at > 0 ? this.lists[at - 1]! : [];
    const found = list.indexOf(slot);
    if (found === -1) return;
    list[found] = list[list.length - 1]!;
    list.pop();
  }

  private grow(): void {
    this.capacity *= 2;
    const words = this.capacity >>> 5;
    this.bitSets = this.bitSets.map((old) => {
      const bits = new Uint32Array(words);
      bits.set(old);
      return bits;
    });
  }
}
