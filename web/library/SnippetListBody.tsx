import { useAtomValue, type PrimitiveAtom } from 'jotai';
import { useLayoutEffect, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { hasFragmentContent } from '@/data/fragmentContent';
import type { Snippet } from '@/data/snippetTypes';
import { emptyStateText } from './emptyStateText';
import type { LibraryAddress } from './libraryAddress';
import type { SnippetListEntry } from './snippetSearch';
import { SnippetRows } from './SnippetRows';
import { useSnippetSearch } from './useSnippetSearch';

export interface SnippetListBodyProps {
  textAtom: PrimitiveAtom<string>;
  list: readonly Snippet[];
  isLoading: boolean;
  error: Error | null;
  address: LibraryAddress;
  scrollElement: RefObject<HTMLDivElement | null>;
  /** Set to the rows shown, for the panel's "select every shown row". */
  shownEntriesRef: RefObject<readonly SnippetListEntry[]>;
  activeId: string | null;
  selectedIds: ReadonlySet<string>;
  isMultiSelectMode: boolean;
  onRowClick: (id: string, event: MouseEvent | KeyboardEvent) => void;
}

/**
 * What the list shows under its header: the rows the search text selects, or why there are none.
 * It follows the search text itself, so a keystroke redraws this and the field, not the panel.
 */
export function SnippetListBody({
  textAtom,
  list,
  isLoading,
  error,
  address,
  scrollElement,
  shownEntriesRef,
  activeId,
  selectedIds,
  isMultiSelectMode,
  onRowClick,
}: SnippetListBodyProps) {
  const searchText = useAtomValue(textAtom);
  const entries = useSnippetSearch(list, searchText);
  useLayoutEffect(() => {
    shownEntriesRef.current = entries;
  }, [shownEntriesRef, entries]);

  // A search reads the fragments' text, which a list just read may not carry yet.
  const searchWaiting = searchText !== '' && !hasFragmentContent(list);
  if (isLoading || searchWaiting)
    return <p className="p-6 text-center text-sm text-muted-foreground">Loading snippets...</p>;
  if (error)
    return <p className="p-6 text-center text-sm text-destructive">Error loading snippets</p>;
  if (entries.length === 0)
    return (
      <p className="p-6 text-center text-sm text-muted-foreground">
        {emptyStateText(searchText, address)}
      </p>
    );
  return (
    <SnippetRows
      entries={entries}
      scrollElement={scrollElement}
      searchQuery={searchText}
      activeId={activeId}
      selectedIds={selectedIds}
      isMultiSelectMode={isMultiSelectMode}
      onRowClick={onRowClick}
    />
  );
}
