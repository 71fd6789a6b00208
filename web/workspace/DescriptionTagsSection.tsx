import { ChevronDown, ChevronUp } from 'lucide-react';
import { useState } from 'react';
import type { SnippetTag } from '@/data/snippetTypes';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '@/kit/Collapsible';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { FolderPicker } from './FolderPicker';
import { TagChip } from './TagChip';
import { TagPicker } from './TagPicker';

interface DescriptionTagsSectionProps {
  description: string;
  setDescription: (text: string) => void;
  handleDescriptionBlur: () => void;
  tags: readonly SnippetTag[];
  onTagsChange: (tags: SnippetTag[]) => void;
  readOnly?: boolean;
  folderId: string | null;
  onFolderChange: (folderId: string | null) => void;
}

/** "Description & Tags": opens by itself when the snippet gains content, never closes by itself. */
export function DescriptionTagsSection({
  description,
  setDescription,
  handleDescriptionBlur,
  tags,
  onTagsChange,
  readOnly = false,
  folderId,
  onFolderChange,
}: DescriptionTagsSectionProps) {
  const hasContent = description.trim() !== '' || tags.length > 0;
  const [open, setOpen] = useState(hasContent);
  const [hadContent, setHadContent] = useState(hasContent);
  if (hasContent !== hadContent) {
    setHadContent(hasContent);
    if (hasContent) setOpen(true);
  }

  return (
    <Collapsible open={open} onOpenChange={setOpen} className="border-b">
      <CollapsibleTrigger className="collapsible-trigger flex w-full items-center justify-between px-4 py-2 text-xs text-muted-foreground hover:bg-accent/50 dark:text-white">
        <span>Description &amp; Tags</span>
        {open ? <ChevronUp className="h-4 w-4" /> : <ChevronDown className="h-4 w-4" />}
      </CollapsibleTrigger>
      <CollapsibleContent className="flex flex-col gap-2 px-4 pb-3">
        <textarea
          aria-label="Description"
          className={mergeClassNames(
            'snippet-description min-h-[100px] w-full resize-none bg-transparent text-sm outline-none placeholder:text-muted-foreground',
            readOnly && 'cursor-not-allowed opacity-80',
          )}
          placeholder="Add a description..."
          value={description}
          readOnly={readOnly}
          onChange={(event) => !readOnly && setDescription(event.target.value)}
          onBlur={handleDescriptionBlur}
        />
        {tags.length > 0 && (
          <div className="flex flex-wrap gap-1">
            {tags.map((tag, index) => (
              <TagChip
                key={`${tag.id}-${index}`}
                tag={tag}
                className={mergeClassNames(readOnly && 'opacity-80')}
                showRemoveButton={!readOnly}
                onRemove={() => onTagsChange(tags.filter((other) => other.id !== tag.id))}
              />
            ))}
          </div>
        )}
        <div className="flex flex-wrap items-center gap-2">
          <FolderPicker
            selectedFolderId={folderId}
            onFolderChange={onFolderChange}
            disabled={readOnly}
          />
          <TagPicker selectedTags={tags} onTagsChange={onTagsChange} disabled={readOnly} />
        </div>
      </CollapsibleContent>
    </Collapsible>
  );
}
