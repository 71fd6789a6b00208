// Test-only: the search exactly as first written, the reference the kept-text search must match.
import type { Snippet } from '@/data/snippetTypes';
import { entryFor, plainHit, type SnippetListEntry } from '../snippetSearch';

/** The search exactly as written: a linear pass with every field lower-cased anew. */
export function searchSnippets(list: readonly Snippet[], query: string): SnippetListEntry[] {
  if (!query) return list.map((snippet) => ({ snippet }));
  const lowerQuery = query.toLowerCase();
  const entries: SnippetListEntry[] = [];
  for (const snippet of list) {
    const hit = plainHit(snippet, lowerQuery);
    if (hit) entries.push(entryFor(snippet, hit, query));
  }
  return entries;
}
