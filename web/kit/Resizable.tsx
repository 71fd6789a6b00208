import { GripVertical } from 'lucide-react';
import { createContext, useContext, useRef, type ComponentProps, type Ref } from 'react';
import {
  Group,
  Panel,
  Separator,
  type Layout,
  type PanelImperativeHandle,
  type PanelSize,
} from 'react-resizable-panels';
import { mergeClassNames } from './mergeClassNames';

export type ResizableDirection = 'horizontal' | 'vertical';

/** The pane's handle: collapse() and expand(), plus size queries. */
export type ResizablePanelHandle = PanelImperativeHandle;

const DirectionContext = createContext<ResizableDirection>('horizontal');

// The panel library reads bare numbers as pixels; every size of this kit is a percent of the group.
function percent(value: number | undefined): string | undefined {
  return value === undefined ? undefined : `${value}%`;
}

export interface ResizablePanelGroupProps extends Omit<
  ComponentProps<typeof Group>,
  'orientation' | 'onLayoutChange' | 'onLayoutChanged'
> {
  direction: ResizableDirection;
  /** The panes' sizes in percent of the group, in pane order, while they change. */
  onLayout?: (sizes: number[]) => void;
}

export function ResizablePanelGroup({
  className,
  direction,
  onLayout,
  ...props
}: ResizablePanelGroupProps) {
  const handleLayout = onLayout ? (layout: Layout) => onLayout(Object.values(layout)) : undefined;
  return (
    <DirectionContext.Provider value={direction}>
      <Group
        orientation={direction}
        onLayoutChange={handleLayout}
        className={mergeClassNames(
          'flex h-full w-full',
          direction === 'vertical' ? 'flex-col' : 'flex-row',
          className,
        )}
        {...props}
      />
    </DirectionContext.Provider>
  );
}

export interface ResizablePanelProps extends Omit<
  ComponentProps<typeof Panel>,
  'defaultSize' | 'minSize' | 'maxSize' | 'collapsedSize' | 'panelRef' | 'onResize' | 'id'
> {
  id?: string;
  defaultSize?: number;
  minSize?: number;
  maxSize?: number;
  collapsedSize?: number;
  onCollapse?: () => void;
  onExpand?: () => void;
  onResize?: (sizePercent: number) => void;
  ref?: Ref<ResizablePanelHandle | null>;
}

const SIZE_EPSILON = 0.01;

export function ResizablePanel({
  defaultSize,
  minSize,
  maxSize,
  collapsedSize = 0,
  collapsible,
  onCollapse,
  onExpand,
  onResize,
  ref,
  ...props
}: ResizablePanelProps) {
  const wasCollapsed = useRef<boolean | null>(null);

  const handleResize = (size: PanelSize) => {
    onResize?.(size.asPercentage);
    if (!collapsible) return;
    const isCollapsed = size.asPercentage <= collapsedSize + SIZE_EPSILON;
    const before = wasCollapsed.current;
    wasCollapsed.current = isCollapsed;
    // The first report only records the starting state; callbacks follow real changes.
    if (before === null || before === isCollapsed) return;
    if (isCollapsed) onCollapse?.();
    else onExpand?.();
  };

  return (
    <Panel
      defaultSize={percent(defaultSize)}
      minSize={percent(minSize)}
      maxSize={percent(maxSize)}
      collapsedSize={percent(collapsedSize)}
      collapsible={collapsible}
      onResize={handleResize}
      panelRef={ref}
      {...props}
    />
  );
}

export interface ResizableHandleProps extends ComponentProps<typeof Separator> {
  /** Shows a small grip on the divider. */
  withHandle?: boolean;
}

export function ResizableHandle({ withHandle, className, ...props }: ResizableHandleProps) {
  const direction = useContext(DirectionContext);
  return (
    <Separator
      className={mergeClassNames(
        'resizable-handle relative flex items-center justify-center bg-border focus-visible:outline-none focus-visible:ring-1 focus-visible:ring-ring focus-visible:ring-offset-1',
        direction === 'horizontal'
          ? 'w-px after:absolute after:inset-y-0 after:left-1/2 after:w-1 after:-translate-x-1/2'
          : 'h-px w-full after:absolute after:inset-x-0 after:top-1/2 after:h-1 after:-translate-y-1/2 [&>div]:rotate-90',
        className,
      )}
      {...props}
    >
      {withHandle && (
        <div className="z-10 flex h-4 w-3 items-center justify-center rounded-sm border bg-border">
          <GripVertical className="h-2.5 w-2.5" />
        </div>
      )}
    </Separator>
  );
}
