import { RotateCcw, Trash2 } from 'lucide-react';
import { Button } from '@/kit/Button';

interface TrashBannerProps {
  onRestore: () => void;
  onDelete: () => void;
}

/** Across the pane of a snippet in the trash: it is read-only until restored. */
export function TrashBanner({ onRestore, onDelete }: TrashBannerProps) {
  return (
    <div
      className="flex flex-wrap items-center justify-between gap-2 bg-[#ea384c] px-4 py-2 text-sm text-white"
      role="status"
    >
      <span>Remove this snippet from the trash to edit it.</span>
      <div className="flex gap-2">
        <Button
          variant="outline"
          size="sm"
          className="h-7 border-white bg-transparent text-white hover:bg-white/20 hover:text-white"
          onClick={onRestore}
        >
          <RotateCcw /> Restore
        </Button>
        <Button
          variant="outline"
          size="sm"
          className="h-7 border-white bg-transparent text-white hover:bg-white/20 hover:text-white"
          onClick={onDelete}
        >
          <Trash2 /> Delete
        </Button>
      </div>
    </div>
  );
}
