import { DestructiveConfirmDialog } from '@/kit/DestructiveConfirmDialog';

interface DeleteSnippetDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** In the trash the snippet is deleted for good; otherwise it moves to the trash. */
  inTrash: boolean;
  title: string;
  onConfirm: () => void;
}

export function DeleteSnippetDialog({
  open,
  onOpenChange,
  inTrash,
  title,
  onConfirm,
}: DeleteSnippetDialogProps) {
  return (
    <DestructiveConfirmDialog
      open={open}
      onOpenChange={onOpenChange}
      title={inTrash ? 'Permanently Delete Snippet?' : 'Move to Trash?'}
      description={
        inTrash
          ? `This action will permanently delete the snippet "${title}". This action cannot be undone.`
          : `This action will move the snippet "${title}" to the trash. You can restore it later from the trash.`
      }
      descriptionClassName="break-words"
      confirmLabel={inTrash ? 'Delete Permanently' : 'Move to Trash'}
      onConfirm={onConfirm}
    />
  );
}
