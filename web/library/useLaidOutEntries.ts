import { useState } from 'react';
import type { SnippetListEntry } from './snippetSearch';

/**
 * Whether two results list the same records in the same order, each matched in the same field:
 * then their rows have the same keys and estimated heights.
 */
export function sameRowLayout(
  a: readonly SnippetListEntry[],
  b: readonly SnippetListEntry[],
): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) {
    if (a[i]!.snippet !== b[i]!.snippet || a[i]!.matchedIn !== b[i]!.matchedIn) return false;
  }
  return true;
}

/**
 * The entries the list's layout is read from: `entries`, or the earlier ones while the new ones
 * lay out the same. The windowing library lays every entry out again for new key and size
 * functions, which a keystroke that only moves the marks within the same rows does not need.
 */
export function useLaidOutEntries(
  entries: readonly SnippetListEntry[],
): readonly SnippetListEntry[] {
  const [laidOut, setLaidOut] = useState(entries);
  if (laidOut !== entries && !sameRowLayout(laidOut, entries)) {
    setLaidOut(entries);
    return entries;
  }
  return laidOut;
}
