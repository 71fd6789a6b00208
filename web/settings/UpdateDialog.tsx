import type { UpdateProgress } from '@/shell/updates/updateTypes';

interface UpdateDialogProps {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
  onUpdate: () => Promise<void>;
  downloadProgress: UpdateProgress;
}

// Stands in for the update dialog: offers the found update and starts it.
export function UpdateDialog({
  isOpen,
  onOpenChange,
  onUpdate,
  downloadProgress,
}: UpdateDialogProps) {
  if (!isOpen) return null;
  return (
    <div role="dialog" aria-label="Update available" data-testid="update-dialog">
      <p>An update is available ({downloadProgress.status || 'ready'}).</p>
      <button type="button" onClick={() => onOpenChange(false)}>
        Later
      </button>
      <button type="button" onClick={() => void onUpdate()}>
        Update Now
      </button>
    </div>
  );
}
