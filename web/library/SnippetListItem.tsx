import { useSetAtom } from 'jotai';
import { memo, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { toggleSnippetSelectionAtom } from '@/data/atoms';
import type { Snippet } from '@/data/snippetTypes';
import { Checkbox } from '@/kit/Checkbox';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { descriptionPreview } from './descriptionPreview';
import { highlightMatch } from './highlightMatch';
import type { MatchedIn } from './snippetSearch';
import { SnippetRowFooter } from './SnippetRowFooter';

export interface SnippetListItemProps {
  snippet: Snippet;
  isActive: boolean;
  isSelected?: boolean;
  isMultiSelectMode?: boolean;
  /** Called with the row's snippet id: one function serves every row, so rows stay memoized. */
  onClick: (id: string, event: MouseEvent | KeyboardEvent) => void;
  searchQuery: string;
  matchedIn?: MatchedIn;
  matchedText?: string;
}

function SecondaryArea({
  description,
  searchQuery,
  matchedIn,
  matchedText,
}: {
  description: string | null;
  searchQuery: string;
  matchedIn?: MatchedIn;
  matchedText?: string;
}) {
  if (!searchQuery || !matchedText || !matchedIn || matchedIn === 'title') {
    return (
      <p className="line-clamp-2 whitespace-pre-line break-words text-xs text-muted-foreground">
        {descriptionPreview(description)}
      </p>
    );
  }
  if (matchedIn === 'fragment') {
    return (
      <div className="relative mt-1 max-h-32 overflow-hidden rounded border border-border/50 bg-muted p-2 font-mono text-[11px] leading-snug text-muted-foreground break-all whitespace-pre-wrap">
        {highlightMatch(matchedText, searchQuery, true)}
        <div className="pointer-events-none absolute inset-x-0 bottom-0 h-6 bg-gradient-to-t from-muted to-transparent" />
      </div>
    );
  }
  let body: ReactNode = highlightMatch(matchedText, searchQuery);
  if (matchedIn === 'context') {
    body = (
      <>
        <span className="text-muted-foreground/70">in context: </span>
        {body}
      </>
    );
  }
  return <p className="line-clamp-2 break-words text-xs text-muted-foreground">{body}</p>;
}

/** One row of the snippet list. */
export const SnippetListItem = memo(function SnippetListItem({
  snippet,
  isActive,
  isSelected = false,
  isMultiSelectMode = false,
  onClick,
  searchQuery,
  matchedIn,
  matchedText,
}: SnippetListItemProps) {
  const toggleSelection = useSetAtom(toggleSnippetSelectionAtom);
  const title = snippet.title ?? '';
  const click = (event: MouseEvent | KeyboardEvent) => onClick(snippet.id, event);

  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={isMultiSelectMode ? isSelected : undefined}
      aria-current={isActive ? 'true' : undefined}
      data-snippet-id={snippet.id}
      className={mergeClassNames(
        'snippet-list-item relative cursor-pointer border-b px-4 py-3 outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring',
        isMultiSelectMode
          ? isActive
            ? 'bg-accent/30'
            : isSelected
              ? 'bg-primary/10'
              : 'hover:bg-accent/50'
          : isActive
            ? 'bg-accent'
            : 'hover:bg-accent/50',
      )}
      onClick={click}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          click(event);
        }
      }}
    >
      {isMultiSelectMode && (
        <Checkbox
          aria-label={`Select ${title}`}
          checked={isSelected}
          className={mergeClassNames(
            'absolute right-3 top-3',
            !isSelected && 'border-muted-foreground/40',
          )}
          onClick={(event) => event.stopPropagation()}
          onCheckedChange={() => toggleSelection(snippet.id)}
        />
      )}
      <h3
        dir="auto"
        className={mergeClassNames('truncate text-sm font-medium', isMultiSelectMode && 'pr-6')}
      >
        {matchedIn === 'title' ? highlightMatch(title, searchQuery) : title}
      </h3>
      <div className="mt-1">
        <SecondaryArea
          description={snippet.description}
          searchQuery={searchQuery}
          matchedIn={matchedIn}
          matchedText={matchedText}
        />
      </div>
      <SnippetRowFooter snippet={snippet} />
    </div>
  );
});
