import { useId } from 'react';
import { Label } from '@/kit/Label';
import { Switch } from '@/kit/Switch';

interface PdfOptionSwitchProps {
  label: string;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
}

export function PdfOptionSwitch({ label, checked, onCheckedChange }: PdfOptionSwitchProps) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <Label htmlFor={id}>{label}</Label>
      <Switch id={id} checked={checked} onCheckedChange={onCheckedChange} />
    </div>
  );
}
