import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { SnippetListEntry } from './snippetSearch';
import { sameRowLayout, useLaidOutEntries } from './useLaidOutEntries';
import { buildSnippet } from '@/testSupport/snippetFixtures';

const a = buildSnippet({ id: 'a' });
const b = buildSnippet({ id: 'b' });
const base: SnippetListEntry[] = [
  { snippet: a, matchedIn: 'title', matchedText: 'A' },
  { snippet: b, matchedIn: 'fragment', matchedText: 'B' },
];

describe('the rows a list is laid out from', () => {
  it.each<[string, SnippetListEntry[], boolean]>([
    ['other excerpts in the same rows', base.map((e) => ({ ...e, matchedText: 'other' })), true],
    ['a row fewer', base.slice(0, 1), false],
    ['the rows in another order', [...base].reverse(), false],
    ['a row matched in another field', [base[0]!, { ...base[1]!, matchedIn: 'title' }], false],
    ['a new record of the same snippet', [base[0]!, { ...base[1]!, snippet: { ...b } }], false],
    ['no search any more', base.map((e) => ({ snippet: e.snippet })), false],
  ])('%s: laid out as before is %s', (_, next, same) => {
    expect(sameRowLayout(base, next)).toBe(same);
  });

  it('keeps the earlier entries while the layout stays, and takes new ones once it changes', () => {
    const { result, rerender } = renderHook(({ entries }) => useLaidOutEntries(entries), {
      initialProps: { entries: base },
    });
    rerender({ entries: base.map((e) => ({ ...e, matchedText: 'other' })) });
    expect(result.current).toBe(base);
    const fewer = base.slice(1);
    rerender({ entries: fewer });
    expect(result.current).toBe(fewer);
  });
});
