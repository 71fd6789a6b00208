import { useQueryClient } from '@tanstack/react-query';
import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { forgetAccount, useAuth } from '@/accounts';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from '@/kit/AlertDialog';
import { Button, buttonVariants } from '@/kit/Button';
import { backendClient } from '@/store/backendClient';
import { usePowerSync } from '@/store/powerSyncContext';
import { deleteAccount } from './deleteAccount';

/** "Delete Account" and its confirmation; the deletion goes on after the confirmation closes. */
export function DeleteAccountButton() {
  const { user, session } = useAuth();
  const database = usePowerSync();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);

  const startDeletion = async () => {
    setDeleting(true);
    try {
      await deleteAccount({
        backend: backendClient,
        database,
        userId: user?.id ?? null,
        accessToken: session?.access_token ?? null,
        closeConfirmation: () => setOpen(false),
        navigate: (path) => void navigate(path),
        forgetAccount: () => forgetAccount(queryClient),
      });
    } finally {
      setDeleting(false);
    }
  };

  return (
    <AlertDialog open={open} onOpenChange={setOpen}>
      <AlertDialogTrigger asChild>
        <Button variant="destructive" className="w-full justify-start">
          <Trash2 className="mr-2 h-4 w-4" aria-hidden />
          Delete Account
        </Button>
      </AlertDialogTrigger>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Delete Your Account?</AlertDialogTitle>
          <AlertDialogDescription asChild>
            <div className="space-y-2">
              <p>This action cannot be undone. This will permanently delete:</p>
              <ul className="list-disc space-y-1 pl-5">
                <li>Your account and authentication data</li>
                <li>All your snippets and code fragments</li>
                <li>All your tags and folders</li>
              </ul>
              <p className="font-bold">Are you absolutely sure you want to delete your account?</p>
            </div>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel disabled={deleting}>Cancel</AlertDialogCancel>
          <AlertDialogAction
            className={buttonVariants({ variant: 'destructive' })}
            disabled={deleting}
            onClick={() => void startDeletion()}
          >
            {deleting ? 'Deleting...' : 'Delete My Account'}
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}
