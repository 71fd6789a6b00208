import { X } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import { Button } from '@/kit/Button';
import { Input } from '@/kit/Input';
import { Popover, PopoverContent, PopoverTrigger } from '@/kit/Popover';
import { SidebarMenuButton } from '@/kit/SidebarMenuButton';
import { SidebarMenuItem } from '@/kit/SidebarParts';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/kit/Tooltip';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { TagColorPicker } from './TagColorPicker';

export interface SidebarEntryProps {
  id: string;
  name: string;
  isActive?: boolean;
  icon?: ReactNode;
  /** A palette class: shows a colour dot that opens the palette. */
  color?: string | null;
  onClick?: () => void;
  onDoubleClick?: () => void;
  onDelete?: (id: string) => void;
  isEditing?: boolean;
  editValue?: string;
  onEditChange?: (text: string) => void;
  /** Enter or leaving the field give the text; Escape gives empty text, which means cancel. */
  onEditSubmit?: (text: string) => void;
  onColorChange?: (color: string) => void;
}

function ColorDot({
  color,
  onColorChange,
  onPointerDown,
  onOpenChange,
  onCloseAutoFocus,
}: {
  color: string;
  onColorChange?: (color: string) => void;
  onPointerDown?: () => void;
  onOpenChange?: (open: boolean) => void;
  onCloseAutoFocus?: (event: Event) => void;
}) {
  return (
    <Popover onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>
        <button
          type="button"
          aria-label="Change colour"
          className={mergeClassNames('h-2 w-2 shrink-0 rounded-full', color)}
          onPointerDown={onPointerDown}
        />
      </PopoverTrigger>
      <PopoverContent align="start" className="w-60 p-3" onCloseAutoFocus={onCloseAutoFocus}>
        <TagColorPicker selectedColor={color} onSelectColor={(c) => onColorChange?.(c)} />
      </PopoverContent>
    </Popover>
  );
}

function EditRow({
  color,
  editValue,
  onEditChange,
  onEditSubmit,
  onColorChange,
}: Pick<SidebarEntryProps, 'color' | 'onEditSubmit' | 'onColorChange'> & {
  editValue: string;
  onEditChange: (text: string) => void;
}) {
  // Enter or Escape ends the edit; the blur that follows when the field goes must not submit again.
  const submitted = useRef(false);
  // Choosing a colour through the dot leaves the field for a moment without ending the edit.
  const choosingColor = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const submit = (text: string) => {
    if (submitted.current) return;
    submitted.current = true;
    onEditSubmit?.(text);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') submit(event.currentTarget.value);
    if (event.key === 'Escape') {
      event.preventDefault();
      submit('');
    }
  };

  return (
    <div className="flex items-center gap-2 px-2 py-0.5">
      {color && (
        <ColorDot
          color={color}
          onColorChange={onColorChange}
          onPointerDown={() => (choosingColor.current = true)}
          onOpenChange={(open) => (choosingColor.current = open)}
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            field.current?.focus();
          }}
        />
      )}
      <Input
        ref={field}
        dir="auto"
        className="h-7 px-2 text-sm"
        value={editValue}
        onChange={(event) => onEditChange(event.target.value)}
        onKeyDown={onKeyDown}
        onBlur={(event) => {
          if (!choosingColor.current) submit(event.currentTarget.value);
        }}
      />
    </div>
  );
}

/** One folder or tag row of the sidebar, shown as an entry or as its edit field. */
export function SidebarEntry({
  id,
  name,
  isActive = false,
  icon,
  color,
  onClick,
  onDoubleClick,
  onDelete,
  isEditing = false,
  editValue,
  onEditChange,
  onEditSubmit,
  onColorChange,
}: SidebarEntryProps) {
  if (isEditing && editValue !== undefined && onEditChange) {
    return (
      <SidebarMenuItem>
        <EditRow
          color={color}
          editValue={editValue}
          onEditChange={onEditChange}
          onEditSubmit={onEditSubmit}
          onColorChange={onColorChange}
        />
      </SidebarMenuItem>
    );
  }

  return (
    <SidebarMenuItem>
      {/* A div in the button's look: the icon and colour dot inside it are buttons themselves. */}
      <SidebarMenuButton asChild isActive={isActive} className="cursor-pointer pr-8">
        <div
          role="button"
          tabIndex={0}
          onClick={onClick}
          onDoubleClick={onDoubleClick}
          onKeyDown={(event) => {
            if (event.target === event.currentTarget && event.key === 'Enter') onClick?.();
          }}
        >
          {icon}
          {color && <ColorDot color={color} onColorChange={onColorChange} />}
          <Tooltip>
            <TooltipTrigger asChild>
              <span dir="auto" className="min-w-0 flex-1 truncate">
                {name}
              </span>
            </TooltipTrigger>
            <TooltipContent side="right" className="max-h-40 max-w-80 overflow-hidden break-words">
              {name}
            </TooltipContent>
          </Tooltip>
        </div>
      </SidebarMenuButton>
      <Tooltip>
        <TooltipTrigger asChild>
          <Button
            variant="ghost"
            size="icon"
            aria-label="Delete"
            className="absolute right-0.5 top-0.5 h-7 w-7 opacity-0 hover:bg-destructive/10 hover:text-destructive focus-visible:opacity-100 group-hover/menu-item:opacity-100"
            onClick={(event) => {
              event.stopPropagation();
              onDelete?.(id);
            }}
          >
            <X className="h-3.5 w-3.5" />
          </Button>
        </TooltipTrigger>
        <TooltipContent side="right">Delete</TooltipContent>
      </Tooltip>
    </SidebarMenuItem>
  );
}
