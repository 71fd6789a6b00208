import { useId } from 'react';
import { Input } from '@/kit/Input';
import { Label } from '@/kit/Label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { Slider } from '@/kit/Slider';
import { LanguageSelect } from '@/editor/LanguageSelect';
import { SCREENSHOT_BACKGROUNDS } from './screenshotBackgrounds';
import { SCREENSHOT_PADDING, type ScreenshotOptions } from './screenshotOptions';
import { ScreenshotSwitch } from './ScreenshotSwitch';

interface ScreenshotControlsProps {
  options: ScreenshotOptions;
  onChange: (changes: Partial<ScreenshotOptions>) => void;
}

export function ScreenshotControls({ options, onChange }: ScreenshotControlsProps) {
  const id = useId();
  return (
    <div className="grid gap-4 md:grid-cols-2">
      <div className="space-y-2">
        <Label htmlFor={`${id}-title`}>Title</Label>
        <Input
          id={`${id}-title`}
          value={options.title}
          placeholder="Enter a title for your screenshot"
          onChange={(event) => onChange({ title: event.target.value })}
        />
      </div>
      <div className="space-y-2">
        <Label htmlFor={`${id}-background`}>Background</Label>
        <Select value={options.background} onValueChange={(background) => onChange({ background })}>
          <SelectTrigger id={`${id}-background`}>
            <SelectValue placeholder="Select a background" />
          </SelectTrigger>
          <SelectContent>
            {SCREENSHOT_BACKGROUNDS.map((entry) => (
              <SelectItem key={entry.value} value={entry.value}>
                {entry.label}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>
      <div className="space-y-2">
        <Label>Language</Label>
        <LanguageSelect
          value={options.language}
          onValueChange={(language) => onChange({ language })}
          placeholder="Select a language"
          className="h-10 w-full text-sm"
        />
      </div>
      <div className="space-y-2">
        <div className="flex items-center justify-between">
          <Label id={`${id}-padding`}>Padding</Label>
          <span className="text-sm text-muted-foreground">{options.padding}px</span>
        </div>
        <Slider
          aria-labelledby={`${id}-padding`}
          min={SCREENSHOT_PADDING.min}
          max={SCREENSHOT_PADDING.max}
          step={SCREENSHOT_PADDING.step}
          value={[options.padding]}
          onValueChange={([padding]) => {
            if (padding !== undefined) onChange({ padding });
          }}
        />
      </div>
      <div className="flex flex-wrap gap-x-6 gap-y-3 md:col-span-2">
        <ScreenshotSwitch
          label="Dark Mode"
          checked={options.darkMode}
          onCheckedChange={(darkMode) => onChange({ darkMode })}
        />
        <ScreenshotSwitch
          label="Window Controls"
          checked={options.windowControls}
          onCheckedChange={(windowControls) => onChange({ windowControls })}
        />
        <ScreenshotSwitch
          label="Hide Line Numbers"
          checked={options.hideLineNumbers}
          onCheckedChange={(hideLineNumbers) => onChange({ hideLineNumbers })}
        />
        <ScreenshotSwitch
          label="Hide Watermark"
          checked={!options.showWatermark}
          onCheckedChange={(hidden) => onChange({ showWatermark: !hidden })}
        />
      </div>
    </div>
  );
}
