import { useEffect, useMemo, useState } from 'react';
import { hasFragmentContent } from '@/data/fragmentContent';
import type { Snippet } from '@/data/snippetTypes';
import { SnippetSearch, type SnippetListEntry } from './snippetSearch';

/** Work done per slice while preparing search texts in the background. */
const SLICE_MS = 8;

/**
 * Lower-cases and indexes a new list's texts in short slices after it arrives, so the keystrokes
 * find them ready; a snippet not ready yet when the user types is searched as it stands meanwhile.
 */
function usePreparedSearchTexts(search: SnippetSearch, list: readonly Snippet[]): void {
  useEffect(() => {
    let index = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const slice = () => {
      const until = performance.now() + SLICE_MS;
      while (index < list.length && performance.now() < until) {
        const snippet = list[index]!;
        search.prepare(snippet);
        index += 1;
      }
      timer = index < list.length ? setTimeout(slice, 0) : null;
    };
    timer = setTimeout(slice, 0);
    return () => {
      if (timer) clearTimeout(timer);
    };
  }, [search, list]);
}

const NO_ENTRIES: SnippetListEntry[] = [];
const NO_SNIPPETS: readonly Snippet[] = [];

/**
 * The rows of `list` that the search text selects, in list order, with their match fields. A
 * search waits (no rows) while the list's fragments are still being read: it reads their text.
 */
export function useSnippetSearch(list: readonly Snippet[], query: string): SnippetListEntry[] {
  const [search] = useState(() => new SnippetSearch());
  const searchable = hasFragmentContent(list);
  usePreparedSearchTexts(search, searchable ? list : NO_SNIPPETS);
  return useMemo(
    () => (query && !searchable ? NO_ENTRIES : search.run(list, query)),
    [search, list, query, searchable],
  );
}
