import { useAtom } from 'jotai';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/kit/Tooltip';
import { ACCENT_COLORS, accentColorAtom } from '@/shell/theme/accentColors';

export function AccentColorPicker() {
  const [accentColor, setAccentColor] = useAtom(accentColorAtom);
  return (
    <div className="space-y-2">
      <p className="text-sm font-medium">Accent Color</p>
      <div className="flex flex-wrap gap-3" role="group" aria-label="Accent colour">
        {ACCENT_COLORS.map(({ name, label, swatchClass }) => (
          <Tooltip key={name}>
            <TooltipTrigger asChild>
              <button
                type="button"
                aria-label={label}
                aria-pressed={accentColor === name}
                onClick={() => setAccentColor(name)}
                className={mergeClassNames(
                  'h-8 w-8 rounded-full transition-transform hover:scale-110 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring',
                  swatchClass,
                  accentColor === name && 'ring-2 ring-ring ring-offset-2 ring-offset-background',
                )}
              />
            </TooltipTrigger>
            <TooltipContent>{label}</TooltipContent>
          </Tooltip>
        ))}
      </div>
    </div>
  );
}
