import { useId } from 'react';
import { Label } from '@/kit/Label';
import { Switch } from '@/kit/Switch';

interface ScreenshotSwitchProps {
  label: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
}

export function ScreenshotSwitch({ label, checked, onCheckedChange }: ScreenshotSwitchProps) {
  const id = useId();
  return (
    <div className="flex items-center gap-2">
      <Switch id={id} checked={checked} onCheckedChange={onCheckedChange} />
      <Label htmlFor={id}>{label}</Label>
    </div>
  );
}
