import { Mail, TriangleAlert } from 'lucide-react';
import { Button } from '@/kit/Button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/kit/Dialog';

export interface VerifyEmailDialogProps {
  isOpen: boolean;
  onClose: () => void;
  email: string;
}

/** Tells a new or unconfirmed user to follow the link in the confirmation mail. */
export function VerifyEmailDialog({ isOpen, onClose, email }: VerifyEmailDialogProps) {
  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Mail className="h-5 w-5" />
            Verify your email address
          </DialogTitle>
          <DialogDescription>
            A verification link has been sent to <strong>{email}</strong>.
          </DialogDescription>
        </DialogHeader>
        <div className="flex gap-3 rounded-md border border-amber-200 bg-amber-50 p-4 text-sm text-amber-900 dark:border-amber-900 dark:bg-amber-950 dark:text-amber-100">
          <TriangleAlert className="mt-0.5 h-4 w-4 shrink-0" />
          <div className="space-y-2">
            <p>Please check your inbox and click the verification link to activate your account.</p>
            <p>If you don&apos;t see the email, please check your spam folder.</p>
          </div>
        </div>
        <p className="text-sm text-muted-foreground">
          Once verified, you&apos;ll be able to sign in with your email and password.
        </p>
        <DialogFooter>
          <Button type="button" onClick={onClose}>
            Got it
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
