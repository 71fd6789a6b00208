// Test-only: the search exactly as first written, the reference the kept-text search must match.
import type { Snippet } from '@/data/snippetTypes';
import { entryFor, type Hit, type SnippetListEntry } from '../snippetSearch';

// Each field lower-cased and tested in order; the first hit decides.
function plainHit(snippet: Snippet, lowerQuery: string): Hit | null {
  const has = (text: string | null | undefined) => (text ?? '').toLowerCase().includes(lowerQuery);
  if (has(snippet.title)) return { matchedIn: 'title', fragment: -1 };
  if (has(snippet.description)) return { matchedIn: 'description', fragment: -1 };
  const fragment = snippet.fragments.findIndex((f) => has(f.content));
  if (fragment !== -1) return { matchedIn: 'fragment', fragment };
  if (has(snippet.context)) return { matchedIn: 'context', fragment: -1 };
  return null;
}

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
