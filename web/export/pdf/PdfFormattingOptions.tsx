import { useId } from 'react';
import { Label } from '@/kit/Label';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { Slider } from '@/kit/Slider';
import {
  PDF_MAX_FONT_SIZE,
  PDF_MIN_FONT_SIZE,
  type PdfCodeTheme,
  type PdfExportOptions,
  type PdfOrientation,
} from './pdfExportOptions';

interface PdfFormattingOptionsProps {
  options: PdfExportOptions;
  onChange: (changes: Partial<PdfExportOptions>) => void;
}

export function PdfFormattingOptions({ options, onChange }: PdfFormattingOptionsProps) {
  const id = useId();
  return (
    <div className="space-y-6">
      <div className="space-y-3">
        <Label id={`${id}-size`}>Font Size: {options.fontSize}pt</Label>
        <Slider
          aria-labelledby={`${id}-size`}
          min={PDF_MIN_FONT_SIZE}
          max={PDF_MAX_FONT_SIZE}
          step={1}
          value={[options.fontSize]}
          onValueChange={([fontSize]) => {
            if (fontSize !== undefined) onChange({ fontSize });
          }}
        />
      </div>
      <div className="space-y-2">
        <Label htmlFor={`${id}-orientation`}>Page Orientation</Label>
        <Select
          value={options.orientation}
          onValueChange={(orientation) => onChange({ orientation: orientation as PdfOrientation })}
        >
          <SelectTrigger id={`${id}-orientation`}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="portrait">Portrait</SelectItem>
            <SelectItem value="landscape">Landscape</SelectItem>
          </SelectContent>
        </Select>
      </div>
      <div className="space-y-2">
        <Label htmlFor={`${id}-theme`}>Code Theme</Label>
        <Select
          value={options.codeTheme}
          onValueChange={(codeTheme) => onChange({ codeTheme: codeTheme as PdfCodeTheme })}
        >
          <SelectTrigger id={`${id}-theme`}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="light">Light</SelectItem>
            <SelectItem value="dark">Dark</SelectItem>
          </SelectContent>
        </Select>
      </div>
    </div>
  );
}
