import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from '@/kit/AlertDialog';
import { buttonVariants } from '@/kit/Button';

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
    <AlertDialog open={open} onOpenChange={onOpenChange}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>
            {inTrash ? 'Permanently Delete Snippet?' : 'Move to Trash?'}
          </AlertDialogTitle>
          <AlertDialogDescription className="break-words">
            {inTrash
              ? `This action will permanently delete the snippet "${title}". This action cannot be undone.`
              : `This action will move the snippet "${title}" to the trash. You can restore it later from the trash.`}
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction
            className={buttonVariants({ variant: 'destructive' })}
            onClick={onConfirm}
          >
            {inTrash ? 'Delete Permanently' : 'Move to Trash'}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
