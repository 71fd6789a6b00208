import { useSortable } from '@dnd-kit/sortable';
import { CSS } from '@dnd-kit/utilities';
import { useEffect, useRef, useState, type KeyboardEvent, type SyntheticEvent } from 'react';
import type { Fragment } from '@/data/snippetTypes';
import { TabsTrigger } from '@/kit/Tabs';
import { mergeClassNames } from '@/kit/mergeClassNames';

interface SortableFragmentTabProps {
  fragment: Fragment;
  fragmentTitle: string | null;
  editingTitleId: string | null;
  setEditingTitleId: (id: string | null) => void;
  handleUpdateFragmentTitle: (id: string, title: string) => void;
  isDragging?: boolean;
  readOnly?: boolean;
  disableDrag?: boolean;
}

const stop = (event: SyntheticEvent) => event.stopPropagation();

/** One fragment's tab: its title, renamed in place after a double-click; draggable. */
export function SortableFragmentTab({
  fragment,
  fragmentTitle,
  editingTitleId,
  setEditingTitleId,
  handleUpdateFragmentTitle,
  isDragging = false,
  readOnly = false,
  disableDrag = false,
}: SortableFragmentTabProps) {
  const editing = editingTitleId === fragment.id;
  const [text, setText] = useState(fragmentTitle ?? '');
  const [followed, setFollowed] = useState(fragmentTitle);
  if (followed !== fragmentTitle) {
    setFollowed(fragmentTitle);
    setText(fragmentTitle ?? '');
  }

  const { setNodeRef, transform, transition, listeners } = useSortable({
    id: fragment.id,
    disabled: readOnly || disableDrag || editing,
  });
  // No keyboard dragging: only the pointer listeners, and none at all when read-only.
  const dragHandling = readOnly ? {} : listeners;
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (!editing) return;
    event.stopPropagation();
    if (event.key === 'Enter') event.currentTarget.blur();
  };

  return (
    <TabsTrigger
      value={fragment.id}
      asChild
      ref={setNodeRef}
      style={{
        transform: CSS.Translate.toString(transform),
        transition,
      }}
    >
      <div
        {...dragHandling}
        role="tab"
        data-testid="fragment-tab"
        onDoubleClick={() => !readOnly && setEditingTitleId(fragment.id)}
        className={mergeClassNames(
          'h-9 shrink-0 rounded-md border border-border/50 px-2 text-muted-foreground data-[state=active]:bg-background data-[state=active]:text-foreground data-[state=active]:shadow-sm',
          !readOnly && !disableDrag ? 'cursor-grab' : 'cursor-default',
          isDragging && 'relative z-10 opacity-50',
        )}
      >
        <input
          ref={field}
          aria-label="Fragment title"
          className={mergeClassNames(
            'w-32 truncate text-sm font-medium outline-none',
            editing
              ? 'cursor-text rounded-sm border bg-background px-1 ring-2 ring-ring'
              : 'pointer-events-none cursor-default border-transparent bg-transparent',
          )}
          value={text}
          readOnly={!editing}
          tabIndex={editing ? 0 : -1}
          onChange={(event) => editing && setText(event.target.value)}
          onKeyDown={onKeyDown}
          onMouseDown={editing ? stop : undefined}
          onPointerDown={editing ? stop : undefined}
          onClick={editing ? stop : undefined}
          onBlur={() => handleUpdateFragmentTitle(fragment.id, text)}
        />
      </div>
    </TabsTrigger>
  );
}
