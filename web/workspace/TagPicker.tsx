import { Ellipsis, Plus } from 'lucide-react';
import { useState, type KeyboardEvent } from 'react';
import type { SnippetTag } from '@/data/snippetTypes';
import { randomTagColor } from '@/data/tagColors';
import { useTags, type Tag } from '@/data/useTags';
import { Button } from '@/kit/Button';
import { CommandEmpty, CommandItem } from '@/kit/Command';
import { Popover, PopoverContent, PopoverTrigger } from '@/kit/Popover';
import { findByPickerName } from './pickerSearch';
import { PickerSearchPanel } from './PickerSearchPanel';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/kit/Tooltip';
import { TagChip } from './TagChip';
import { TagOptionsPanel } from './TagOptionsPanel';

interface TagPickerProps {
  selectedTags: readonly SnippetTag[];
  onTagsChange: (tags: SnippetTag[]) => void;
  disabled?: boolean;
}

const asChip = (tag: Tag): SnippetTag => ({ id: tag.id, name: tag.name, color: tag.color });

/** Adds and removes the snippet's tags; also creates, renames, recolours and deletes tags. */
export function TagPicker({ selectedTags, onTagsChange, disabled = false }: TagPickerProps) {
  const { tags, createTag, updateTag, deleteTag } = useTags();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const [optionsFor, setOptionsFor] = useState<string | null>(null);

  // A change made here counts until the stored list it was made on is replaced, so a second
  // quick change builds on the first instead of the list from before it.
  const [pending, setPending] = useState<{ on: readonly SnippetTag[]; next: SnippetTag[] } | null>(
    null,
  );
  const current = pending && pending.on === selectedTags ? pending.next : selectedTags;
  // Only tags that still exist count as selected.
  const shown = current.filter((selected) => tags.some((tag) => tag.id === selected.id));
  const changeTags = (next: SnippetTag[]) => {
    setPending({ on: selectedTags, next });
    onTagsChange(next);
  };
  const trimmed = search.trim();
  const existing = findByPickerName(tags, trimmed);

  const toggle = (tag: Tag) => {
    const isSelected = shown.some((selected) => selected.id === tag.id);
    changeTags(
      isSelected ? shown.filter((selected) => selected.id !== tag.id) : [...shown, asChip(tag)],
    );
    setSearch('');
  };

  const createOrToggle = () => {
    if (!trimmed) return;
    if (existing) {
      toggle(existing);
      return;
    }
    const selection = shown;
    createTag.mutate(
      { name: trimmed, color: randomTagColor() },
      {
        onSuccess: (created) =>
          changeTags([...selection, { id: created.id, name: created.name, color: created.color }]),
      },
    );
    setSearch('');
    setOpen(false);
  };

  // Enter in the search field creates or toggles by name; it never picks the highlighted row.
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    createOrToggle();
  };

  const rename = (tag: Tag, name: string) => {
    const next = name.trim();
    if (next && next !== tag.name)
      updateTag.mutate({ id: tag.id, name: next, color: tag.color ?? '' });
  };

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setOptionsFor(null);
      }}
    >
      <PopoverTrigger asChild>
        <Button variant="outline" size="sm" className="h-7 text-xs" disabled={disabled}>
          <Plus /> Add Tag
        </Button>
      </PopoverTrigger>
      <PickerSearchPanel
        placeholder="Search or create a tag"
        search={search}
        onSearchChange={setSearch}
        onKeyDown={onKeyDown}
        createLabel={trimmed && !existing ? `Create " ${search} "` : null}
        onCreate={createOrToggle}
        listClassName="max-h-60"
      >
        <CommandEmpty>No tags found.</CommandEmpty>
        {tags.map((tag) => {
          const isSelected = shown.some((selected) => selected.id === tag.id);
          return (
            <CommandItem
              key={tag.id}
              value={tag.id}
              keywords={[tag.name ?? '']}
              onSelect={() => toggle(tag)}
              className="group flex items-center gap-2"
            >
              <TagChip tag={asChip(tag)} />
              <span className="ml-auto text-xs text-muted-foreground">
                {isSelected ? 'Selected' : ''}
              </span>
              <Popover
                open={optionsFor === tag.id}
                onOpenChange={(next) => setOptionsFor(next ? tag.id : null)}
              >
                <Tooltip>
                  <TooltipTrigger asChild>
                    <PopoverTrigger asChild>
                      <button
                        type="button"
                        aria-label="Tag options"
                        className="rounded-sm p-1 opacity-0 hover:bg-background group-hover:opacity-100 data-[state=open]:opacity-100"
                        onClick={(event) => event.stopPropagation()}
                        onPointerDown={(event) => event.stopPropagation()}
                      >
                        <Ellipsis className="h-4 w-4" />
                      </button>
                    </PopoverTrigger>
                  </TooltipTrigger>
                  <TooltipContent>Tag options</TooltipContent>
                </Tooltip>
                <PopoverContent className="w-56 p-2" align="end">
                  <TagOptionsPanel
                    tag={tag}
                    onRename={(name) => rename(tag, name)}
                    onDelete={() => {
                      deleteTag.mutate(tag.id);
                      changeTags(shown.filter((selected) => selected.id !== tag.id));
                    }}
                    onRecolor={(color) =>
                      updateTag.mutate({ id: tag.id, name: tag.name ?? '', color })
                    }
                    onClose={() => setOptionsFor(null)}
                  />
                </PopoverContent>
              </Popover>
            </CommandItem>
          );
        })}
      </PickerSearchPanel>
    </Popover>
  );
}
