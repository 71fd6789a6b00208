import { File, Folder as FolderIcon } from 'lucide-react';
import { memo, useEffect } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { useFolderLookup } from './folderLookup';
import { relativeUpdateTime } from './relativeTime';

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

/**
 * A row's folder, update time and tags. Nothing here follows the search, so it is drawn again
 * only for another record (or another folder list), not on every keystroke that redraws the row.
 */
export const SnippetRowFooter = memo(function SnippetRowFooter({ snippet }: { snippet: Snippet }) {
  const updated = relativeUpdateTime(snippet.updatedAt);
  return (
    <>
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
    </>
  );
});
