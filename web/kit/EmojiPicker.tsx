import { EmojiPicker as EmojiPickerPrimitive, type Emoji } from 'frimousse';
import { Loader2, Search } from 'lucide-react';
import { mergeClassNames } from './mergeClassNames';

export interface EmojiPickerProps {
  /** Where the emoji data (emojibase-data) is served from: the app's own, so it works offline. */
  emojiDataUrl: string;
  onEmojiSelect?: (emoji: Emoji) => void;
  className?: string;
  searchClassName?: string;
  contentClassName?: string;
  footerClassName?: string;
}

/** Searchable emoji grid over the data set at `emojiDataUrl`. */
export function EmojiPicker({
  emojiDataUrl,
  onEmojiSelect,
  className,
  searchClassName,
  contentClassName,
  footerClassName,
}: EmojiPickerProps) {
  return (
    <EmojiPickerPrimitive.Root
      locale="en"
      columns={9}
      skinTone="none"
      emojibaseUrl={emojiDataUrl}
      onEmojiSelect={onEmojiSelect}
      className={mergeClassNames(
        'isolate flex h-[342px] w-fit flex-col overflow-hidden rounded-md bg-popover text-popover-foreground',
        className,
      )}
    >
      <div className="flex items-center gap-2 border-b px-3">
        <Search className="h-4 w-4 shrink-0 opacity-50" />
        <EmojiPickerPrimitive.Search
          placeholder="Search"
          className={mergeClassNames(
            'flex h-10 w-full bg-transparent py-3 text-sm outline-none placeholder:text-muted-foreground',
            searchClassName,
          )}
        />
      </div>
      <EmojiPickerPrimitive.Viewport
        className={mergeClassNames('scrollbar-hide relative flex-1 outline-none', contentClassName)}
      >
        <EmojiPickerPrimitive.Loading className="absolute inset-0 flex items-center justify-center text-muted-foreground">
          <Loader2 className="h-4 w-4 animate-spin" aria-label="Loading" />
        </EmojiPickerPrimitive.Loading>
        <EmojiPickerPrimitive.Empty className="absolute inset-0 flex items-center justify-center text-sm text-muted-foreground">
          No emoji found.
        </EmojiPickerPrimitive.Empty>
        <EmojiPickerPrimitive.List
          className="select-none pb-1"
          components={{
            CategoryHeader: ({ category, ...props }) => (
              <div
                className="bg-popover px-3 pb-1.5 pt-3 text-xs font-medium text-muted-foreground"
                {...props}
              >
                {category.label}
              </div>
            ),
            Row: ({ children, ...props }) => (
              <div className="scroll-my-1 px-1" {...props}>
                {children}
              </div>
            ),
            Emoji: ({ emoji, ...props }) => (
              <button
                type="button"
                className="flex size-8 items-center justify-center rounded-sm text-lg data-[active]:bg-accent"
                {...props}
              >
                {emoji.emoji}
              </button>
            ),
          }}
        />
      </EmojiPickerPrimitive.Viewport>
      <div
        className={mergeClassNames(
          'flex h-10 w-full min-w-0 max-w-(--frimousse-list-width) items-center gap-1 border-t px-3',
          footerClassName,
        )}
      >
        <EmojiPickerPrimitive.ActiveEmoji>
          {({ emoji }) =>
            emoji ? (
              <>
                <div className="flex size-7 flex-none items-center justify-center text-lg">
                  {emoji.emoji}
                </div>
                <span className="truncate text-xs text-secondary-foreground">{emoji.label}</span>
              </>
            ) : (
              <span className="ml-1.5 flex h-7 items-center truncate text-xs text-muted-foreground">
                Select an emoji…
              </span>
            )
          }
        </EmojiPickerPrimitive.ActiveEmoji>
      </div>
    </EmojiPickerPrimitive.Root>
  );
}
