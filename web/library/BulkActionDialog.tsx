import { DestructiveConfirmDialog } from '@/kit/DestructiveConfirmDialog';

export interface BulkActionDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  isTrashView: boolean;
  count: number;
  onConfirm: () => void;
}

/** The texts of the bulk confirmation, naming the number of selected snippets. */
export function bulkActionTexts(isTrashView: boolean, count: number) {
  const noun = `${count} selected snippet${count > 1 ? 's' : ''}`;
  return isTrashView
    ? {
        title: 'Permanently Delete Snippets?',
        description: `This action will permanently delete ${noun}. This action cannot be undone.`,
        confirm: 'Delete Permanently',
      }
    : {
        title: 'Move Snippets to Trash?',
        description: `This action will move ${noun} to the trash. You can restore them later from the trash.`,
        confirm: 'Move to Trash',
      };
}

/** Confirms moving the selection to the trash, or, in the trash, deleting it for good. */
export function BulkActionDialog({
  open,
  onOpenChange,
  isTrashView,
  count,
  onConfirm,
}: BulkActionDialogProps) {
  const texts = bulkActionTexts(isTrashView, count);
  return (
    <DestructiveConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      title={texts.title}
      description={texts.description}
      confirmLabel={texts.confirm}
      onConfirm={onConfirm}
    />
  );
}
