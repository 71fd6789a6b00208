import { Loader2, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '@/kit/Button';

interface BusySubmitButtonProps {
  busy: boolean;
  icon: LucideIcon;
  /** Shown instead of the label while busy. */
  busyLabel: string;
  children: ReactNode;
}

/** A dialog form's submit button; while the request runs it spins and cannot be pressed again. */
export function BusySubmitButton({ busy, icon: Icon, busyLabel, children }: BusySubmitButtonProps) {
  return (
    <Button type="submit" disabled={busy}>
      {busy ? <Loader2 className="animate-spin" /> : <Icon />}
      {busy ? busyLabel : children}
    </Button>
  );
}
