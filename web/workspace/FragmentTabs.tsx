import {
  DndContext,
  DragOverlay,
  MouseSensor,
  rectIntersection,
  TouchSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { restrictToHorizontalAxis, restrictToParentElement } from '@dnd-kit/modifiers';
import { arrayMove, horizontalListSortingStrategy, SortableContext } from '@dnd-kit/sortable';
import { Plus } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Fragment } from '@/data/snippetTypes';
import { Tabs, TabsContent, TabsList } from '@/kit/Tabs';
import { FragmentEditorPane } from './FragmentEditorPane';
import { SortableFragmentTab } from './SortableFragmentTab';
import { TooltipButton } from '@/kit/TooltipButton';

export interface FragmentTabsProps {
  fragments: readonly Fragment[];
  activeFragmentId: string | null;
  setActiveFragmentId: (id: string) => void;
  handleAddFragment: () => void;
  handleUpdateFragmentTitle: (id: string, title: string) => void;
  editingTitleId: string | null;
  setEditingTitleId: (id: string | null) => void;
  handleUpdateFragmentContent: (id: string, text: string) => void;
  handleUpdateFragmentLanguage: (id: string, value: string) => void;
  handleDeleteFragment: (id: string) => void;
  /** Writes the new order; `onFailure` runs when the write fails. */
  handleReorderFragments: (fragments: Fragment[], onFailure?: () => void) => void;
  snippetId: string;
  readOnly?: boolean;
}

/** A wheel turn with a sideways part, or with Shift, scrolls the tab row instead of the pane. */
function useSidewaysWheel() {
  const row = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = row.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const sideways = event.shiftKey ? event.deltaY || event.deltaX : event.deltaX;
      if (!event.shiftKey && event.deltaX === 0) return;
      event.preventDefault();
      element.scrollLeft += sideways;
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
  }, []);
  return row;
}

interface PendingOrder {
  ids: string[];
  /** The stored order when the tab was dropped. */
  storedAtDrop: string;
}

/**
 * A dropped order is shown at once, until the stored order moves off the one it replaced (the
 * write has landed, or another change came in) or the write fails.
 */
function useOptimisticOrder(fragments: readonly Fragment[]) {
  const [pending, setPending] = useState<PendingOrder | null>(null);
  const stored = fragments.map((fragment) => fragment.id).join(',');
  const byId = new Map(fragments.map((fragment) => [fragment.id, fragment]));
  const stillSame = pending !== null && pending.storedAtDrop === stored;
  if (pending && !stillSame) setPending(null);
  const shown = stillSame ? pending.ids.map((id) => byId.get(id)!) : fragments;
  const propose = (ordered: readonly Fragment[]) =>
    setPending({ ids: ordered.map((fragment) => fragment.id), storedAtDrop: stored });
  return { shown, propose, drop: () => setPending(null) };
}

/** The fragment strip with the selected fragment's editor under it. */
export function FragmentTabs({
  fragments: storedFragments,
  activeFragmentId,
  setActiveFragmentId,
  handleAddFragment,
  handleUpdateFragmentTitle,
  editingTitleId,
  setEditingTitleId,
  handleUpdateFragmentContent,
  handleUpdateFragmentLanguage,
  handleDeleteFragment,
  handleReorderFragments,
  snippetId,
  readOnly = false,
}: FragmentTabsProps) {
  const order = useOptimisticOrder(storedFragments);
  const fragments = order.shown;
  const [draggedId, setDraggedId] = useState<string | null>(null);
  const row = useSidewaysWheel();
  const sensors = useSensors(
    useSensor(MouseSensor, { activationConstraint: { distance: 8 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 250, tolerance: 8 } }),
  );
  const dragOff = readOnly || fragments.length <= 1;
  const active = fragments.some((f) => f.id === activeFragmentId)
    ? activeFragmentId!
    : (fragments[0]?.id ?? '');
  const dragged = fragments.find((fragment) => fragment.id === draggedId);

  const onDragStart = (event: DragStartEvent) => setDraggedId(String(event.active.id));
  const onDragEnd = (event: DragEndEvent) => {
    setDraggedId(null);
    const over = event.over?.id;
    if (over === undefined || over === event.active.id) return;
    const from = fragments.findIndex((fragment) => fragment.id === event.active.id);
    const to = fragments.findIndex((fragment) => fragment.id === over);
    if (from < 0 || to < 0) return;
    const ordered = arrayMove([...fragments], from, to);
    order.propose(ordered);
    handleReorderFragments(ordered, order.drop);
  };

  return (
    <Tabs value={active} onValueChange={setActiveFragmentId} className="flex flex-col">
      <div
        ref={row}
        className="scrollbar-hide flex items-center gap-1 overflow-x-auto border-b px-2 py-1"
        data-testid="fragment-tab-row"
      >
        <TooltipButton
          variant="ghost"
          size="icon"
          className="h-8 w-8 shrink-0"
          tooltip="Add fragment"
          aria-label="Add fragment"
          disabled={readOnly}
          onClick={handleAddFragment}
        >
          <Plus />
        </TooltipButton>
        <DndContext
          sensors={sensors}
          collisionDetection={rectIntersection}
          modifiers={[restrictToHorizontalAxis, restrictToParentElement]}
          onDragStart={onDragStart}
          onDragEnd={onDragEnd}
          onDragCancel={() => setDraggedId(null)}
        >
          <SortableContext
            items={fragments.map((fragment) => fragment.id)}
            strategy={horizontalListSortingStrategy}
          >
            <TabsList className="h-auto flex-nowrap justify-start gap-1 bg-transparent p-0">
              {fragments.map((fragment) => (
                <SortableFragmentTab
                  key={fragment.id}
                  fragment={fragment}
                  fragmentTitle={fragment.title}
                  editingTitleId={editingTitleId}
                  setEditingTitleId={setEditingTitleId}
                  handleUpdateFragmentTitle={handleUpdateFragmentTitle}
                  isDragging={fragment.id === draggedId}
                  readOnly={readOnly}
                  disableDrag={dragOff}
                />
              ))}
            </TabsList>
          </SortableContext>
          <DragOverlay dropAnimation={null}>
            {dragged && (
              <div className="max-w-[200px] cursor-grabbing truncate rounded-md border bg-muted px-3 py-2 text-sm font-medium shadow-md">
                {dragged.title ?? ''}
              </div>
            )}
          </DragOverlay>
        </DndContext>
      </div>
      {fragments.map((fragment) => (
        <TabsContent key={fragment.id} value={fragment.id} className="mt-0">
          <FragmentEditorPane
            fragment={fragment}
            snippetId={snippetId}
            onUpdateContent={(text) => handleUpdateFragmentContent(fragment.id, text)}
            onUpdateLanguage={(value) => handleUpdateFragmentLanguage(fragment.id, value)}
            onDelete={() => handleDeleteFragment(fragment.id)}
            readOnly={readOnly}
          />
        </TabsContent>
      ))}
    </Tabs>
  );
}
