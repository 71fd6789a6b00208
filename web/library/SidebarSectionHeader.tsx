import { Plus } from 'lucide-react';
import { Button } from '@/kit/Button';
import { SidebarGroupLabel } from '@/kit/SidebarParts';

export interface SidebarSectionHeaderProps {
  label: string;
  createTitle: string;
  createDisabled?: boolean;
  onCreate: () => void;
}

/** A group label with the small plus button that opens a new row. */
export function SidebarSectionHeader({
  label,
  createTitle,
  createDisabled,
  onCreate,
}: SidebarSectionHeaderProps) {
  return (
    <div className="flex items-center justify-between pr-1">
      <SidebarGroupLabel>{label}</SidebarGroupLabel>
      <Button
        variant="ghost"
        size="sm"
        className="h-6 w-6 p-0"
        title={createTitle}
        aria-label={createTitle}
        disabled={createDisabled}
        onClick={onCreate}
      >
        <Plus className="h-3.5 w-3.5" />
      </Button>
    </div>
  );
}
