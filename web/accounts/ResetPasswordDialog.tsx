import { zodResolver } from '@hookform/resolvers/zod';
import { Info, Mail } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useForm, useWatch } from 'react-hook-form';
import { z } from 'zod';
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
import { useAuth } from './authContext';
import { BusySubmitButton } from './BusySubmitButton';

const resetSchema = z.object({
  email: z.string().refine((email) => email.length > 0, 'Please enter your email address'),
});

type ResetValues = z.infer<typeof resetSchema>;

export interface ResetPasswordDialogProps {
  isOpen: boolean;
  onClose: () => void;
  initialEmail?: string;
}

/** Asks for the address to send a password-reset link to. */
export function ResetPasswordDialog({
  isOpen,
  onClose,
  initialEmail = '',
}: ResetPasswordDialogProps) {
  const { resetPasswordForEmail } = useAuth();
  const [isSending, setIsSending] = useState(false);
  const [isSent, setIsSent] = useState(false);
  const form = useForm<ResetValues>({
    resolver: zodResolver(resetSchema),
    defaultValues: { email: initialEmail },
  });

  useEffect(() => {
    if (isOpen) form.reset({ email: initialEmail });
  }, [isOpen, initialEmail, form]);

  const close = () => {
    form.reset({ email: initialEmail });
    setIsSent(false);
    onClose();
  };

  const send = async ({ email }: ResetValues) => {
    setIsSending(true);
    try {
      const { error } = await resetPasswordForEmail(email);
      // On an error the provider has shown its notice; the form stays as it is.
      if (!error) setIsSent(true);
    } finally {
      setIsSending(false);
    }
  };

  const refuse = () =>
    toast({
      title: 'Email Required',
      description: 'Please enter your email address',
      variant: 'destructive',
    });

  const email = useWatch({ control: form.control, name: 'email' });

  return (
    <Dialog open={isOpen} onOpenChange={(open) => !open && close()}>
      <DialogContent className="sm:max-w-[425px]">
        <DialogHeader>
          <DialogTitle>Reset Password</DialogTitle>
          <DialogDescription>
            {isSent
              ? 'Password reset instructions sent'
              : "Enter your email address and we'll send you a link to reset your password."}
          </DialogDescription>
        </DialogHeader>
        {isSent ? (
          <div className="space-y-4">
            <div className="mx-auto flex h-12 w-12 items-center justify-center rounded-full bg-green-100 text-green-700 dark:bg-green-950 dark:text-green-300">
              <Mail className="h-6 w-6" />
            </div>
            <p className="text-center text-sm">
              If an account exists for <strong>{email}</strong>, you will receive a password reset
              link shortly.
            </p>
            <div className="flex gap-3 rounded-md border bg-muted/50 p-3 text-sm text-muted-foreground">
              <Info className="mt-0.5 h-4 w-4 shrink-0" />
              <p>
                Please check your email inbox and spam folder. Password reset links expire after 1
                hour. For security, you can only request a new link every few minutes.
              </p>
            </div>
            <Button type="button" className="w-full" onClick={close}>
              Close
            </Button>
            <div className="text-center">
              <Button
                type="button"
                variant="link"
                size="sm"
                onClick={() => {
                  form.reset({ email: '' });
                  setIsSent(false);
                }}
              >
                Try a different email
              </Button>
            </div>
          </div>
        ) : (
          <Form {...form}>
            <form
              className="space-y-4"
              onSubmit={form.handleSubmit(send, refuse)}
              data-testid="reset-password-form"
            >
              <FormInputField
                control={form.control}
                name="email"
                label="Email"
                type="email"
                required
                autoFocus
                placeholder="name@example.com"
                autoComplete="email"
                disabled={isSending}
              />
              <DialogFooter className="gap-2">
                <Button type="button" variant="outline" onClick={close} disabled={isSending}>
                  Cancel
                </Button>
                <BusySubmitButton busy={isSending} icon={Mail} busyLabel="Sending...">
                  Send Reset Link
                </BusySubmitButton>
              </DialogFooter>
            </form>
          </Form>
        )}
      </DialogContent>
    </Dialog>
  );
}
