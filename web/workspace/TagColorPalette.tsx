import { Check } from 'lucide-react';
import { TAG_COLORS } from '@/data/tagColors';
import { mergeClassNames } from '@/kit/mergeClassNames';

interface TagColorPaletteProps {
  selectedColor: string | null;
  onSelectColor: (color: string) => void;
}

/** The seven tag colours in palette order; the chosen one carries a check mark. */
export function TagColorPalette({ selectedColor, onSelectColor }: TagColorPaletteProps) {
  return (
    <div>
      <div className="mb-2 text-xs font-medium text-muted-foreground">Colors</div>
      <div className="grid grid-cols-2 gap-1">
        {TAG_COLORS.map((entry) => (
          <button
            key={entry.value}
            type="button"
            className="flex items-center gap-2 rounded-sm px-1 py-1 text-left text-sm hover:bg-accent"
            onClick={(event) => {
              event.stopPropagation();
              onSelectColor(entry.value);
            }}
          >
            <span className={mergeClassNames('h-6 w-6 shrink-0 rounded-md border', entry.value)} />
            <span className="flex-1">{entry.name}</span>
            {entry.value === selectedColor && <Check className="h-4 w-4" />}
          </button>
        ))}
      </div>
    </div>
  );
}
