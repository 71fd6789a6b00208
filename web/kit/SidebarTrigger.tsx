import { PanelLeft } from 'lucide-react';
import type { ComponentProps, MouseEvent } from 'react';
import { Button } from './Button';
import { mergeClassNames } from './mergeClassNames';
import { useSidebar } from './sidebarContext';

export function SidebarTrigger({ className, onClick, ...props }: ComponentProps<typeof Button>) {
  const { toggleSidebar } = useSidebar();
  return (
    <Button
      data-sidebar="trigger"
      variant="ghost"
      size="icon"
      className={mergeClassNames('h-7 w-7', className)}
      onClick={(event: MouseEvent<HTMLButtonElement>) => {
        onClick?.(event);
        toggleSidebar();
      }}
      {...props}
    >
      <PanelLeft />
      <span className="sr-only">Toggle Sidebar</span>
    </Button>
  );
}
