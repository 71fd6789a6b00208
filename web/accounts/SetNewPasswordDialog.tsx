import { Check, CircleAlert, Loader2, Lock } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useForm } from 'react-hook-form';
import { useNavigate } from 'react-router';
import { Button } from '@/kit/Button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '@/kit/Dialog';
import { Form } from '@/kit/Form';
import { FormInputField } from '@/kit/FormInputField';
import { toast } from '@/kit/toastStore';
import { useAnalytics } from '@/shell/analytics/analyticsContext';
import { ANALYTICS_EVENTS } from '@/shell/analytics/analyticsEvents';
import { useAuthBackend } from './authBackendContext';
import { useAuth } from './authContext';
import { BusySubmitButton } from './BusySubmitButton';
import {
  MIN_PASSWORD_LENGTH,
  refuseNewPassword,
  type NewPasswordValues,
} from './newPasswordSchema';
import { messageOf } from './reportAuthFailure';

export const REDIRECT_AFTER_UPDATE_MS = 2000;

export interface SetNewPasswordDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

function refuse(title: string, description: string): void {
  toast({ title, description, variant: 'destructive' });
}

/** The last step of a password recovery: a new password for the recovery session. */
export function SetNewPasswordDialog({ isOpen, onClose }: SetNewPasswordDialogProps) {
  const auth = useAuthBackend();
  const { session } = useAuth();
  const analytics = useAnalytics();
  const navigate = useNavigate();
  const [isUpdating, setIsUpdating] = useState(false);
  const [isSuccess, setIsSuccess] = useState(false);
  const [isChecking, setIsChecking] = useState(true);
  const [hasSession, setHasSession] = useState(false);
  const form = useForm<NewPasswordValues>({
    defaultValues: { password: '', confirmPassword: '' },
  });

  // The link is checked each time the dialog opens and whenever the held session changes.
  const wantsCheck = isOpen && !isSuccess;
  const [checkedFor, setCheckedFor] = useState<{ session: typeof session } | null>(null);
  if (!wantsCheck && checkedFor) setCheckedFor(null);
  if (wantsCheck && (!checkedFor || checkedFor.session !== session)) {
    setCheckedFor({ session });
    setIsChecking(true);
  }

  useEffect(() => {
    if (!wantsCheck) return;
    let current = true;
    void (async () => {
      let found = false;
      try {
        const { data, error } = await auth.getSession();
        if (error) throw error;
        found = !!data.session;
      } catch (error) {
        console.error('Error checking session:', error);
      }
      if (!current) return;
      setHasSession(found);
      setIsChecking(false);
    })();
    return () => {
      current = false;
    };
  }, [wantsCheck, session, auth]);

  useEffect(() => {
    const { data } = auth.onAuthStateChange((_event, next) => setHasSession(!!next));
    return () => data.subscription.unsubscribe();
  }, [auth]);

  useEffect(() => {
    if (!isSuccess) return;
    const timer = setTimeout(() => void navigate('/app'), REDIRECT_AFTER_UPDATE_MS);
    return () => clearTimeout(timer);
  }, [isSuccess, navigate]);

  const update = async (values: NewPasswordValues) => {
    const refusal = refuseNewPassword(values);
    if (refusal) {
      refuse(refusal.title, refusal.description);
      return;
    }
    setIsUpdating(true);
    try {
      const { data } = await auth.getSession();
      if (!data.session) {
        refuse(
          'Session Error',
          'No valid session found. The password reset link may have expired.',
        );
        return;
      }
      const { error } = await auth.updateUser({ password: values.password });
      if (error) {
        refuse('Password Update Failed', error.message);
        return;
      }
      setIsSuccess(true);
      analytics?.capture(ANALYTICS_EVENTS.PASSWORD_RESET_COMPLETED);
      toast({
        title: 'Password Updated',
        description: 'Your password has been successfully updated',
      });
    } catch (error) {
      refuse('Password Update Failed', messageOf(error) || 'An unexpected error occurred');
    } finally {
      setIsUpdating(false);
    }
  };

  const requestClose = () => {
    if (isSuccess) return;
    form.reset({ password: '', confirmPassword: '' });
    setHasSession(false);
    onClose();
  };

  const description = isSuccess
    ? 'Your password has been successfully updated.'
    : isChecking
      ? 'Verifying your reset link...'
      : hasSession
        ? 'Please enter your new password below.'
        : 'Invalid or expired reset link.';

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && requestClose()}>
      <DialogContent className="sm:max-w-[425px]" data-testid="set-new-password-dialog">
        <DialogHeader>
          <DialogTitle>Set New Password</DialogTitle>
          <DialogDescription>{description}</DialogDescription>
        </DialogHeader>
        {isChecking ? (
          <div className="flex justify-center py-8">
            <Loader2 className="h-8 w-8 animate-spin" aria-label="Checking" />
          </div>
        ) : hasSession && isSuccess ? (
          <div className="space-y-3 py-4 text-center">
            <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-green-100 text-green-700 dark:bg-green-950 dark:text-green-300">
              <Check className="h-6 w-6" />
            </div>
            <p className="font-medium">Your password has been updated successfully.</p>
            <p className="text-sm text-muted-foreground">Redirecting you to the app...</p>
          </div>
        ) : hasSession ? (
          <Form {...form}>
            <form className="space-y-4" onSubmit={form.handleSubmit(update)}>
              <FormInputField
                control={form.control}
                name="password"
                label="New Password"
                type="password"
                placeholder="Enter new password"
                autoComplete="new-password"
                autoFocus
                required
                minLength={MIN_PASSWORD_LENGTH}
                disabled={isUpdating}
              />
              <FormInputField
                control={form.control}
                name="confirmPassword"
                label="Confirm Password"
                type="password"
                placeholder="Confirm new password"
                autoComplete="new-password"
                required
                minLength={MIN_PASSWORD_LENGTH}
                disabled={isUpdating}
              />
              <DialogFooter className="gap-2">
                <Button type="button" variant="outline" onClick={requestClose}>
                  Cancel
                </Button>
                <BusySubmitButton busy={isUpdating} icon={Lock} busyLabel="Updating...">
                  Update Password
                </BusySubmitButton>
              </DialogFooter>
            </form>
          </Form>
        ) : (
          <div className="space-y-3 py-4 text-center">
            <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-red-100 text-red-700 dark:bg-red-950 dark:text-red-300">
              <CircleAlert className="h-6 w-6" />
            </div>
            <p className="font-medium">This password reset link is invalid or has expired.</p>
            <p className="text-sm text-muted-foreground">
              Please request a new password reset link.
            </p>
            <Button type="button" className="w-full" onClick={requestClose}>
              Close
            </Button>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
