import { useRef, useState, type KeyboardEvent, type SyntheticEvent } from 'react';
import type { Tag } from '@/data/useTags';
import { Input } from '@/kit/Input';
import { TagColorPicker } from '@/library';

interface TagOptionsPanelProps {
  tag: Tag;
  onRename: (name: string) => void;
  onDelete: () => void;
  onRecolor: (color: string) => void;
  onClose: () => void;
}

// The panel sits inside a list row; nothing done in it may reach the row or the list's keys.
const keepInside = (event: SyntheticEvent) => event.stopPropagation();

/** Rename, delete and recolour one tag. */
export function TagOptionsPanel({
  tag,
  onRename,
  onDelete,
  onRecolor,
  onClose,
}: TagOptionsPanelProps) {
  const [name, setName] = useState(tag.name ?? '');
  // Set once the panel closes by its own choice, so the field's blur renames nothing more.
  const done = useRef(false);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === 'Enter') {
      event.preventDefault();
      done.current = true;
      onRename(name);
      onClose();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      done.current = true;
      onClose();
    }
  };

  return (
    <div
      className="flex w-56 flex-col gap-2"
      onClick={keepInside}
      onPointerDown={keepInside}
      onKeyDown={keepInside}
    >
      <Input
        autoFocus
        aria-label="Tag name"
        className="h-8"
        value={name}
        onChange={(event) => setName(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={() => {
          if (!done.current) onRename(name);
        }}
      />
      <button
        type="button"
        className="rounded-sm px-2 py-1 text-left text-sm text-destructive hover:bg-accent"
        onClick={() => {
          done.current = true;
          onDelete();
          onClose();
        }}
      >
        Delete
      </button>
      <TagColorPicker
        selectedColor={tag.color}
        onSelectColor={(color) => {
          done.current = true;
          onRecolor(color);
          onClose();
        }}
      />
    </div>
  );
}
