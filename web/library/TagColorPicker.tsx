import { Check } from 'lucide-react';
import { TAG_COLORS } from '@/data/tagColors';
import { mergeClassNames } from '@/kit/mergeClassNames';

export interface TagColorPickerProps {
  selectedColor?: string | null;
  onSelectColor: (color: string) => void;
}

/** The tag palette in its own order; a choice goes no further than this panel, which stays open. */
export function TagColorPicker({ selectedColor, onSelectColor }: TagColorPickerProps) {
  return (
    <div className="space-y-2">
      <div className="text-sm font-medium">Colors</div>
      <div className="grid grid-cols-2 gap-1">
        {TAG_COLORS.map((color) => (
          <button
            key={color.value}
            type="button"
            aria-label={color.name}
            aria-pressed={color.value === selectedColor}
            className="flex items-center gap-2 rounded-md p-1.5 text-left text-sm hover:bg-accent"
            onClick={(event) => {
              event.stopPropagation();
              onSelectColor(color.value);
            }}
          >
            <span className={mergeClassNames('h-6 w-6 shrink-0 rounded-md border', color.value)} />
            <span className="flex-1">{color.name}</span>
            {color.value === selectedColor && <Check className="h-4 w-4" />}
          </button>
        ))}
      </div>
    </div>
  );
}
