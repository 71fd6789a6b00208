import { useSetAtom } from 'jotai';
import { File, Folder as FolderIcon } from 'lucide-react';
import { memo, useEffect, type KeyboardEvent, type MouseEvent, type ReactNode } from 'react';
import { toggleSnippetSelectionAtom } from '@/data/atoms';
import type { Snippet } from '@/data/snippetTypes';
import { Checkbox } from '@/kit/Checkbox';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { descriptionPreview } from './descriptionPreview';
import { useFolderLookup } from './folderLookup';
import { highlightMatch } from './highlightMatch';
import { relativeUpdateTime } from './relativeTime';
import type { MatchedIn, SnippetListEntry } from './snippetSearch';

export interface SnippetListItemProps {
  snippet: Snippet;
  isActive: boolean;
  isSelected?: boolean;
  isMultiSelectMode?: boolean;
  onClick: (event: MouseEvent | KeyboardEvent) => void;
  searchQuery: string;
  matchedIn?: MatchedIn;
  matchedText?: string;
  matchedFragment?: SnippetListEntry['matchedFragment'];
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

function FolderLabel({ snippet }: { snippet: Snippet }) {
  const { byId, isLoading } = useFolderLookup();
  const folder = snippet.folderId ? byId.get(snippet.folderId) : undefined;
  const missing = Boolean(snippet.folderId) && !folder && !isLoading;

  useEffect(() => {
    if (missing) {
      console.log(`Folder with ID ${snippet.folderId} not found for snippet: ${snippet.id}`);
    }
  }, [missing, snippet.folderId, snippet.id]);

  if (!folder) {
    return (
      <span className="flex min-w-0 items-center gap-1">
        <File className="h-3 w-3 shrink-0" />
        <span className="truncate">Uncategorized</span>
      </span>
    );
  }
  return (
    <span className="flex min-w-0 items-center gap-1">
      {folder.icon ? (
        <span className="shrink-0 leading-none">{folder.icon}</span>
      ) : (
        <FolderIcon className="h-3 w-3 shrink-0" />
      )}
      <span dir="auto" className="truncate">
        {folder.name}
      </span>
    </span>
  );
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
  const updated = relativeUpdateTime(snippet.updatedAt);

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
      onClick={onClick}
      onKeyDown={(event) => {
        if (event.target !== event.currentTarget) return;
        if (event.key === 'Enter' || event.key === ' ') {
          event.preventDefault();
          onClick(event);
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
      <div className="mt-2 flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <FolderLabel snippet={snippet} />
        {updated && <span className="shrink-0">{updated}</span>}
      </div>
      {snippet.tags.length > 0 && (
        <div className="mt-2 flex flex-wrap gap-1">
          {snippet.tags.map((tag, index) => (
            <span
              key={`${tag.id}-${index}`}
              dir="auto"
              className={mergeClassNames(
                'tag-badge max-w-full truncate rounded px-1.5 py-0.5 text-[10px] text-slate-900',
                tag.color ?? 'bg-slate-200',
              )}
            >
              {tag.name}
            </span>
          ))}
        </div>
      )}
    </div>
  );
});
