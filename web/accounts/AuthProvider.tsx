import type { AuthChangeEvent } from '@supabase/supabase-js';
import { QueryClientContext } from '@tanstack/react-query';
import {
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { useNavigate } from 'react-router';
import { toast } from '@/kit/toastStore';
import { useAnalytics } from '@/shell/analytics/analyticsContext';
import type { AnalyticsClient } from '@/shell/analytics/analyticsClient';
import { ANALYTICS_EVENTS } from '@/shell/analytics/analyticsEvents';
import { isDevelopment } from '@/store/buildSettings';
import { backendClient } from '@/store/backendClient';
import { usePowerSync } from '@/store/powerSyncContext';
import { AuthContext, type AuthContextValue, type AuthSession, type AuthUser } from './authContext';
import { AuthBackendContext } from './authBackendContext';
import { exposeAuthTestHooks } from './authTestHooks';
import { forgetAccount } from './forgetAccount';
import { isConfirmationByUpdate, isFreshConfirmation } from './authEvents';
import { defaultAuthSettings, type AuthBackend, type AuthSettings } from './authSettings';
import { useAccountOperations, type HeldStateUpdate } from './useAccountOperations';
import { dismissPendingLinkCard, type PendingLinkCard } from './startDesktopOAuth';
import { useDeepLinkAuth } from './useDeepLinkAuth';
import { personPropertiesOf, toUserProfile } from './userProfile';

export { useAuth } from './authContext';

console.log('Environment detection:', { mode: import.meta.env.MODE, isDevelopment });

interface SignedInState {
  session: AuthSession | null;
  user: AuthUser | null;
  profile: ReturnType<typeof toUserProfile>;
}

const signedOut: SignedInState = { session: null, user: null, profile: null };

export interface AuthProviderProps {
  children?: ReactNode;
  /** The backend client's sign-in service; the page's own unless given. */
  auth?: AuthBackend;
  settings?: AuthSettings;
}

function setPersonProperties(analytics: AnalyticsClient | null, user: AuthUser | null): void {
  const properties = personPropertiesOf(toUserProfile(user));
  if (properties) analytics?.setPersonProperties(properties);
}

/** The page's one owner of the signed-in state and of the account operations. */
export function AuthProvider({
  children,
  auth = backendClient.auth,
  settings = defaultAuthSettings,
}: AuthProviderProps) {
  const analytics = useAnalytics();
  const database = usePowerSync();
  const navigate = useNavigate();
  const queryClient = useContext(QueryClientContext);
  const forgetSignedOutAccount = useCallback(() => forgetAccount(queryClient), [queryClient]);
  const [state, setState] = useState<SignedInState>(signedOut);
  const [isLoading, setIsLoading] = useState(true);
  // The user held right now: the event rules compare with it, not with a copy from subscribe time.
  const heldUser = useRef<AuthUser | null>(null);
  const pendingLinkCard = useRef<string | null>(null) as PendingLinkCard;

  const hold = useCallback((update: HeldStateUpdate) => {
    if (update.user !== undefined) heldUser.current = update.user;
    setState((held) => ({ ...held, ...update }));
  }, []);
  const setNamedPersonProperties = useCallback(
    (user: AuthUser) => setPersonProperties(analytics, user),
    [analytics],
  );

  const handleAuthEvent = useCallback(
    (event: AuthChangeEvent, session: AuthSession | null) => {
      const user = session?.user ?? null;
      const email = user?.email;
      console.log('Auth state changed:', event, email);

      if (isFreshConfirmation(event, session, Date.now())) {
        console.log('First sign-in after email confirmation detected');
        analytics?.capture(ANALYTICS_EVENTS.EMAIL_VERIFICATION_COMPLETED, { email });
        toast({
          title: 'Email Verified!',
          description: "Your email has been successfully verified and you're now signed in.",
        });
      }
      if (isConfirmationByUpdate(event, session, heldUser.current)) {
        console.log('Email verification detected');
        analytics?.capture(ANALYTICS_EVENTS.EMAIL_VERIFICATION_COMPLETED, { email });
        toast({
          title: 'Email Verified!',
          description:
            'Your email has been successfully verified. You can now sign in to your account.',
        });
      }
      if (event === 'PASSWORD_RECOVERY') {
        console.log('PASSWORD_RECOVERY event detected in AuthContext');
        hold({ session, user, profile: user ? toUserProfile(user) : null });
        return;
      }
      if (user) {
        dismissPendingLinkCard(pendingLinkCard);
        analytics?.identify(user.id, { email: user.email, created_at: user.created_at });
        hold({ session, user, profile: toUserProfile(user) });
        setPersonProperties(analytics, user);
      } else {
        hold(signedOut);
        analytics?.reset();
      }
    },
    [analytics, hold, pendingLinkCard],
  );

  useEffect(() => {
    const { data } = auth.onAuthStateChange((event, session) => handleAuthEvent(event, session));
    let mounted = true;
    void (async () => {
      try {
        const { data: read, error } = await auth.getSession();
        if (error) throw error;
        const { session } = read;
        console.log('Initial session check:', session?.user?.email);
        if (!mounted) return;
        if (session) {
          hold({ session, user: session.user, profile: toUserProfile(session.user) });
          setPersonProperties(analytics, session.user);
        } else {
          hold(signedOut);
        }
      } catch (error) {
        console.error('Initial session check failed:', error);
      } finally {
        if (mounted) setIsLoading(false);
      }
    })();
    return () => {
      mounted = false;
      data.subscription.unsubscribe();
    };
  }, [auth, analytics, handleAuthEvent, hold]);

  useDeepLinkAuth(auth);

  const operations = useAccountOperations({
    auth,
    analytics,
    settings,
    database,
    navigate,
    pendingLinkCard,
    heldUser,
    hold,
    setPersonProperties: setNamedPersonProperties,
    forgetAccount: forgetSignedOutAccount,
  });

  useEffect(() => exposeAuthTestHooks(operations), [operations]);

  const value = useMemo<AuthContextValue>(
    () => ({ ...state, isLoading, ...operations }),
    [state, isLoading, operations],
  );

  return (
    <AuthBackendContext.Provider value={auth}>
      <AuthContext.Provider value={value}>{children}</AuthContext.Provider>
    </AuthBackendContext.Provider>
  );
}
