import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, type KeyboardEvent, type MouseEvent, type RefObject } from 'react';
import { SnippetListItem } from './SnippetListItem';
import type { SnippetListEntry } from './snippetSearch';
import { useLaidOutEntries } from './useLaidOutEntries';

export interface SnippetRowsProps {
  entries: readonly SnippetListEntry[];
  scrollElement: RefObject<HTMLDivElement | null>;
  searchQuery: string;
  activeId: string | null;
  selectedIds: ReadonlySet<string>;
  isMultiSelectMode: boolean;
  onRowClick: (id: string, event: MouseEvent | KeyboardEvent) => void;
}

/**
 * A row's usual height, by what it shows: a one-line description, or a fragment's excerpt (its
 * box is capped). A row that measures as estimated costs no second layout pass of the list.
 */
const ESTIMATED_ROW_PX = 89;
const ESTIMATED_FRAGMENT_ROW_PX = 201;
/** Rows rendered beyond each edge of the visible part, for smooth scrolling. */
const OVERSCAN = 6;

/**
 * The list's rows, windowed: only those on screen (and a few around them) are in the document,
 * so typing in the search field costs the same in a library of ten snippets or ten thousand.
 */
export function SnippetRows({
  entries,
  scrollElement,
  searchQuery,
  activeId,
  selectedIds,
  isMultiSelectMode,
  onRowClick,
}: SnippetRowsProps) {
  // A new key function makes the windowing library lay out every entry again, so it changes only
  // with the rows' layout, not on the re-render that follows a row's measurement nor for a result
  // that lists the same rows.
  const laidOut = useLaidOutEntries(entries);
  const getItemKey = useCallback((index: number) => laidOut[index]!.snippet.id, [laidOut]);
  const estimateSize = useCallback(
    (index: number) =>
      laidOut[index]!.matchedIn === 'fragment' ? ESTIMATED_FRAGMENT_ROW_PX : ESTIMATED_ROW_PX,
    [laidOut],
  );
  // The windowing library hands out functions that the compiler cannot memoize; that is expected.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: entries.length,
    getScrollElement: () => scrollElement.current,
    estimateSize,
    overscan: OVERSCAN,
    getItemKey,
  });

  return (
    <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => {
        const entry = entries[row.index]!;
        const { snippet } = entry;
        return (
          <div
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            className="absolute left-0 top-0 w-full"
            style={{ transform: `translateY(${row.start}px)` }}
          >
            <SnippetListItem
              snippet={snippet}
              isActive={snippet.id === activeId}
              isSelected={selectedIds.has(snippet.id)}
              isMultiSelectMode={isMultiSelectMode}
              onClick={onRowClick}
              searchQuery={searchQuery}
              matchedIn={entry.matchedIn}
              matchedText={entry.matchedText}
            />
          </div>
        );
      })}
    </div>
  );
}
