import { LogIn, UserPlus } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Navigate, useSearchParams } from 'react-router';
import { Tabs, TabsList, TabsTrigger } from '@/kit/Tabs';
import { toast } from '@/kit/toastStore';
import { AuthBrandPanel } from './AuthBrandPanel';
import { useAuth } from './authContext';
import type { AuthFormMode } from './authFormSchema';
import { AuthLegalNotice } from './AuthLegalNotice';
import { AuthModeTab } from './AuthModeTab';
import { SetNewPasswordDialog } from './SetNewPasswordDialog';
import { usePasswordRecovery } from './usePasswordRecovery';

/** Sign-in and registration, and where the backend's mails lead back to. */
export function AuthPage() {
  const { session, isLoading } = useAuth();
  const [searchParams] = useSearchParams();
  const [tab, setTab] = useState<AuthFormMode>(() =>
    searchParams.get('mode') === 'register' ? 'register' : 'login',
  );
  const { isPasswordRecovery, showResetPasswordModal, closePasswordRecoveryModal } =
    usePasswordRecovery();
  const type = searchParams.get('type');
  const error = searchParams.get('error');
  const errorDescription = searchParams.get('error_description');

  // A verified address opens the Sign In tab, once for each address that says so.
  const verified = type === 'signup' && !error;
  const [shownVerified, setShownVerified] = useState(false);
  if (verified !== shownVerified) {
    setShownVerified(verified);
    if (verified) setTab('login');
  }

  useEffect(() => {
    if (type === 'signup' && !error) {
      toast({
        title: 'Email Verified!',
        description:
          'Your email has been successfully verified. You can now sign in to your account.',
      });
    } else if (error) {
      toast({
        title: 'Verification Error',
        description:
          errorDescription || 'There was an error verifying your email. Please try again.',
        variant: 'destructive',
      });
    }
  }, [type, error, errorDescription]);

  if (session && !isLoading && !isPasswordRecovery) return <Navigate to="/app" replace />;

  return (
    <main className="grid min-h-screen bg-background lg:grid-cols-2" data-testid="auth-page">
      <AuthBrandPanel />
      <div className="flex items-center justify-center p-4 sm:p-8">
        <div className="w-full space-y-6 sm:w-[380px]">
          <Tabs value={tab} onValueChange={(value) => setTab(value as AuthFormMode)}>
            <TabsList className="grid w-full grid-cols-2">
              <TabsTrigger value="login" className="gap-2">
                <LogIn className="h-4 w-4" />
                Sign In
              </TabsTrigger>
              <TabsTrigger value="register" className="gap-2">
                <UserPlus className="h-4 w-4" />
                Register
              </TabsTrigger>
            </TabsList>
            <AuthModeTab
              mode="login"
              heading="Welcome back"
              switchQuestion="Don't have an account?"
              switchLabel="Create one"
              onSwitch={() => setTab('register')}
            />
            <AuthModeTab
              mode="register"
              heading="Create an account"
              switchQuestion="Already have an account?"
              switchLabel="Sign in"
              onSwitch={() => setTab('login')}
            />
          </Tabs>
          <AuthLegalNotice />
        </div>
      </div>
      <SetNewPasswordDialog
        isOpen={showResetPasswordModal}
        onClose={() => closePasswordRecoveryModal(!!session)}
      />
    </main>
  );
}
