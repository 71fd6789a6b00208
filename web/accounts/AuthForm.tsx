import { zodResolver } from '@hookform/resolvers/zod';
import { Loader2, Mail } from 'lucide-react';
import { useState, type ComponentProps } from 'react';
import { useForm, useWatch, type FieldErrors } from 'react-hook-form';
import { useNavigate } from 'react-router';
import { Button } from '@/kit/Button';
import { Form } from '@/kit/Form';
import { FormInputField } from '@/kit/FormInputField';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { toast } from '@/kit/toastStore';
import { useAuth } from './authContext';
import {
  emptyAuthForm,
  loginSchema,
  registerSchema,
  type AuthFormMode,
  type AuthFormValues,
} from './authFormSchema';
import { GitHubIcon } from './GitHubIcon';
import { capitalizeProvider, messageOf } from './reportAuthFailure';
import { ResetPasswordDialog } from './ResetPasswordDialog';
import { VerifyEmailDialog } from './VerifyEmailDialog';

type BusyAction = 'main' | 'google' | 'github' | null;

const PROVIDER_BUTTONS = [
  { provider: 'google', label: 'Gmail', Icon: Mail },
  { provider: 'github', label: 'GitHub', Icon: GitHubIcon },
] as const;

export interface AuthFormProps extends ComponentProps<'div'> {
  mode: AuthFormMode;
}

function failureMessage(error: unknown): string {
  return messageOf(error) || 'An unexpected error occurred';
}

function refuse(title: string, description: string): void {
  toast({ title, description, variant: 'destructive' });
}

/** E-mail and password sign-in or registration, with Google and GitHub beside it. */
export function AuthForm({ mode, className, ...props }: AuthFormProps) {
  const { signIn, signUp, signInWithGoogle, signInWithGithub } = useAuth();
  const navigate = useNavigate();
  const [busy, setBusy] = useState<BusyAction>(null);
  const [showVerifyEmail, setShowVerifyEmail] = useState(false);
  const [showResetPassword, setShowResetPassword] = useState(false);
  const form = useForm<AuthFormValues>({
    resolver: zodResolver(mode === 'register' ? registerSchema : loginSchema),
    defaultValues: emptyAuthForm,
  });
  const isBusy = busy !== null;
  const failureTitle = mode === 'login' ? 'Sign In Failed' : 'Registration Failed';

  const submit = async ({ email, password, firstName, lastName }: AuthFormValues) => {
    setBusy('main');
    try {
      if (mode === 'login') {
        const { error } = await signIn(email, password);
        if (error?.message.includes('Email not confirmed')) setShowVerifyEmail(true);
        else if (error) refuse('Sign In Failed', error.message);
        else await navigate('/');
      } else {
        const { error } = await signUp(email, password, firstName, lastName);
        if (!error || error.message.includes('User already registered')) setShowVerifyEmail(true);
        else refuse('Registration Failed', error.message);
      }
    } catch (error) {
      refuse(failureTitle, failureMessage(error));
    } finally {
      setBusy(null);
    }
  };

  const refuseInvalid = (errors: FieldErrors<AuthFormValues>) => {
    const first = Object.values(errors)[0];
    refuse(failureTitle, first?.message ?? 'An unexpected error occurred');
  };

  const signInWith = async (provider: 'google' | 'github') => {
    setBusy(provider);
    try {
      await (provider === 'google' ? signInWithGoogle() : signInWithGithub());
    } catch (error) {
      refuse(`${capitalizeProvider(provider)} Sign In Failed`, failureMessage(error));
    } finally {
      setBusy(null);
    }
  };

  const email = useWatch({ control: form.control, name: 'email' });

  return (
    <div className={mergeClassNames('grid gap-6', className)} {...props}>
      <Form {...form}>
        <form
          onSubmit={form.handleSubmit(submit, refuseInvalid)}
          className="grid gap-4"
          data-testid={`${mode}-form`}
        >
          {mode === 'register' && (
            <div className="grid grid-cols-2 gap-4">
              <FormInputField
                control={form.control}
                name="firstName"
                label="First name"
                placeholder="John"
                autoComplete="given-name"
                required
                disabled={isBusy}
              />
              <FormInputField
                control={form.control}
                name="lastName"
                label="Last name"
                placeholder="Doe"
                autoComplete="family-name"
                required
                disabled={isBusy}
              />
            </div>
          )}
          <FormInputField
            control={form.control}
            name="email"
            label="Email"
            type="email"
            placeholder="name@example.com"
            autoCapitalize="none"
            autoCorrect="off"
            autoComplete="email"
            required
            disabled={isBusy}
          />
          <FormInputField
            control={form.control}
            name="password"
            label="Password"
            labelAside={
              mode === 'login' && (
                <Button
                  type="button"
                  variant="link"
                  className="h-auto p-0 text-xs"
                  tabIndex={-1}
                  onClick={() => setShowResetPassword(true)}
                >
                  Forgot password?
                </Button>
              )
            }
            type="password"
            placeholder="********"
            autoComplete={mode === 'login' ? 'current-password' : 'new-password'}
            required
            disabled={isBusy}
          />
          <Button type="submit" disabled={isBusy}>
            {busy === 'main' && <Loader2 className="animate-spin" />}
            {mode === 'login' ? 'Sign In' : 'Create Account'}
          </Button>
        </form>
      </Form>
      <div className="relative">
        <div className="absolute inset-0 flex items-center">
          <span className="w-full border-t" />
        </div>
        <div className="relative flex justify-center text-xs uppercase">
          <span className="bg-card px-2 text-muted-foreground">Or continue with</span>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-4">
        {PROVIDER_BUTTONS.map(({ provider, label, Icon }) => (
          <Button
            key={provider}
            type="button"
            variant="outline"
            disabled={isBusy}
            onClick={() => void signInWith(provider)}
          >
            {busy === provider ? <Loader2 className="animate-spin" /> : <Icon />}
            {label}
          </Button>
        ))}
      </div>
      <VerifyEmailDialog
        isOpen={showVerifyEmail}
        onClose={() => setShowVerifyEmail(false)}
        email={email}
      />
      <ResetPasswordDialog
        isOpen={showResetPassword}
        onClose={() => setShowResetPassword(false)}
        initialEmail={email}
      />
    </div>
  );
}
