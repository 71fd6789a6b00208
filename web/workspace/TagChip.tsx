import { X } from 'lucide-react';
import type { SnippetTag } from '@/data/snippetTypes';
import { Badge } from '@/kit/Badge';
import { mergeClassNames } from '@/kit/mergeClassNames';

interface TagChipProps {
  tag: SnippetTag;
  showRemoveButton?: boolean;
  onRemove?: () => void;
  className?: string;
}

/** A tag as a small badge in its palette colour. */
export function TagChip({ tag, showRemoveButton = false, onRemove, className }: TagChipProps) {
  const removable = showRemoveButton && onRemove;
  return (
    <Badge
      variant="outline"
      className={mergeClassNames(
        'tag-badge relative max-w-full rounded-sm font-normal text-black',
        tag.color,
        removable && 'pr-5',
        className,
      )}
    >
      <span className="truncate">{tag.name}</span>
      {removable && (
        <button
          type="button"
          aria-label={`Remove tag ${tag.name ?? ''}`}
          className="absolute right-0.5 top-0.5 rounded-sm opacity-70 hover:opacity-100"
          onClick={(event) => {
            event.stopPropagation();
            onRemove();
          }}
        >
          <X className="h-2.5 w-2.5" />
        </button>
      )}
    </Badge>
  );
}
