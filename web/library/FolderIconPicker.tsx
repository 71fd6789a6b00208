import { Folder } from 'lucide-react';
import { useState } from 'react';
import { Button } from '@/kit/Button';
import { EmojiPicker } from '@/kit/EmojiPicker';
import { Popover, PopoverContent, PopoverTrigger } from '@/kit/Popover';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { siteConfig } from '@/store/buildSettings';

export interface FolderIconPickerProps {
  currentIcon?: string | null;
  /** The chosen emoji, or empty text for none. */
  onSelect: (icon: string) => void;
  className?: string;
  disabled?: boolean;
}

function FolderIcon({ icon }: { icon?: string | null }) {
  return icon ? (
    <span className="text-base leading-none">{icon}</span>
  ) : (
    <Folder className="h-4 w-4" />
  );
}

/** A folder's emoji, chosen from the kit's emoji picker. */
export function FolderIconPicker({
  currentIcon,
  onSelect,
  className,
  disabled,
}: FolderIconPickerProps) {
  const [open, setOpen] = useState(false);

  if (disabled) {
    return (
      <span className={mergeClassNames('inline-flex shrink-0 items-center', className)}>
        <FolderIcon icon={currentIcon} />
      </span>
    );
  }

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button
          type="button"
          aria-label="Choose folder icon"
          className={mergeClassNames(
            'inline-flex shrink-0 items-center justify-center rounded-sm outline-none focus-visible:ring-2 focus-visible:ring-ring',
            className,
          )}
        >
          <FolderIcon icon={currentIcon} />
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-auto p-0">
        <div className="flex items-center justify-between border-b px-3 py-2">
          <span className="text-sm font-medium">Select an emoji</span>
          <Button
            variant="ghost"
            size="sm"
            className="h-7 px-2 text-xs"
            onClick={(event) => {
              event.stopPropagation();
              onSelect('');
              setOpen(false);
            }}
          >
            Remove
          </Button>
        </div>
        <EmojiPicker
          emojiDataUrl={siteConfig.emojiDataUrl}
          className="h-[300px]"
          onEmojiSelect={({ emoji }) => {
            onSelect(emoji);
            setOpen(false);
          }}
        />
      </PopoverContent>
    </Popover>
  );
}
