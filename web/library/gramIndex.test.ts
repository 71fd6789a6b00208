import { describe, expect, it } from 'vitest';
import { GramIndex } from './gramIndex';

const slotsOf = (bits: Uint32Array, count: number) =>
  Array.from({ length: count }, (_, slot) => slot).filter(
    (slot) => ((bits[slot >>> 5] ?? 0) & (1 << (slot & 31))) !== 0,
  );

describe('GramIndex', () => {
  it('lets through every slot whose fields hold the query, across growth, removal and change', () => {
    let seed = 11;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32;
    const alphabet = 'abcdef xyz\n';
    const text = (length: number) =>
      Array.from({ length }, () => alphabet[Math.floor(random() * alphabet.length)]).join('');
    // More slots than the first bit sets hold, so bit sets grow and lists turn into bit sets.
    const count = 3000;
    const fields = Array.from({ length: count }, () => [text(6), text(20), '', text(3)]);
    const index = new GramIndex();
    fields.forEach((f, slot) => index.add(slot, f));
    // Some snippets change their texts, some leave their slot empty.
    for (let slot = 0; slot < count; slot += 7) {
      index.remove(slot, fields[slot]!);
      fields[slot] = slot % 2 === 0 ? [text(12)] : [];
      index.add(slot, fields[slot]!);
    }
    for (const query of ['a', 'z', '\n', 'ab', 'f ', 'abc', 'cab z', 'xyzxy', 'q', 'aq', 'qqq']) {
      const holding = fields.flatMap((f, slot) => (f.some((t) => t.includes(query)) ? [slot] : []));
      const passed = slotsOf(index.candidates(query), count);
      expect(
        holding.filter((slot) => !passed.includes(slot)),
        query,
      ).toEqual([]);
      // Rare pieces rule out nearly everything else.
      if (query.length >= 5) expect(passed.length, query).toBeLessThan(holding.length + 30);
    }
  });
});
