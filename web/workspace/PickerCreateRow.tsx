import { Plus } from 'lucide-react';

interface PickerCreateRowProps {
  label: string;
  onCreate: () => void;
}

/** The row above a picker's list that creates an entry with the typed name. */
export function PickerCreateRow({ label, onCreate }: PickerCreateRowProps) {
  return (
    <button
      type="button"
      className="flex w-full items-center gap-2 border-b px-3 py-2 text-left text-sm hover:bg-accent"
      onClick={onCreate}
    >
      <Plus className="h-4 w-4" />
      <span className="truncate">{label}</span>
    </button>
  );
}
