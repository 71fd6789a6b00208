import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { useMemo, type RefObject } from 'react';
import type { NavigateFunction } from 'react-router';
import { toast } from '@/kit/toastStore';
import type { AnalyticsClient } from '@/shell/analytics/analyticsClient';
import { ANALYTICS_EVENTS } from '@/shell/analytics/analyticsEvents';
import { isDesktopShell } from '@/shell/bridge/hostBridge';
import type {
  AuthContextValue,
  AuthResult,
  AuthSession,
  AuthUser,
  UserProfile,
} from './authContext';
import {
  browserOAuthRedirect,
  passwordResetRedirect,
  type AuthBackend,
  type AuthSettings,
} from './authSettings';
import { endSession } from './endSession';
import { reportAuthFailure } from './reportAuthFailure';
import { startDesktopOAuth, type OAuthProvider, type PendingLinkCard } from './startDesktopOAuth';
import { toUserProfile } from './userProfile';

export interface AccountOperationDeps {
  auth: AuthBackend;
  analytics: AnalyticsClient | null;
  settings: AuthSettings;
  database: Pick<AbstractPowerSyncDatabase, 'disconnectAndClear'>;
  navigate: NavigateFunction;
  pendingLinkCard: PendingLinkCard;
  heldUser: RefObject<AuthUser | null>;
  /** Merges the given fields into the held state. */
  hold: (state: HeldStateUpdate) => void;
  setPersonProperties: (user: AuthUser) => void;
  /** Drops what the page keeps of the account beside the database, once its session has ended. */
  forgetAccount: () => void;
}

export interface HeldStateUpdate {
  session?: AuthSession | null;
  user?: AuthUser | null;
  profile?: UserProfile | null;
}

export type AccountOperations = Omit<
  AuthContextValue,
  'session' | 'user' | 'profile' | 'isLoading'
>;

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

const PROVIDER_NAMES: Record<OAuthProvider, string> = { google: 'Google', github: 'GitHub' };

/** The account operations; none throws, failures the user must see become notices. */
export function useAccountOperations(deps: AccountOperationDeps): AccountOperations {
  const {
    auth,
    analytics,
    settings,
    database,
    navigate,
    pendingLinkCard,
    heldUser,
    hold,
    setPersonProperties,
    forgetAccount,
  } = deps;

  return useMemo(() => {
    const failed = (error: unknown, label: string): AuthResult => {
      reportAuthFailure(error, label);
      return { error: asError(error) };
    };

    const signUp = async (
      email: string,
      password: string,
      firstName: string,
      lastName: string,
    ): Promise<AuthResult> => {
      try {
        console.log('Signing up with:', email, firstName, lastName);
        const { error } = await auth.signUp({
          email,
          password,
          options: { data: { first_name: firstName, last_name: lastName } },
        });
        if (error) return failed(error, 'Sign Up');
        analytics?.capture(ANALYTICS_EVENTS.USER_SIGNED_UP, {
          email,
          first_name: firstName,
          last_name: lastName,
        });
        return { error: null };
      } catch (error) {
        return failed(error, 'Sign Up');
      }
    };

    const signIn = async (email: string, password: string): Promise<AuthResult> => {
      try {
        console.log('Signing in with:', email);
        const { error } = await auth.signInWithPassword({ email, password });
        if (error) return failed(error, 'Sign In');
        analytics?.capture(ANALYTICS_EVENTS.USER_SIGNED_IN, { email, method: 'password' });
        toast({ title: 'Welcome back!', description: "You've successfully signed in." });
        return { error: null };
      } catch (error) {
        return failed(error, 'Sign In');
      }
    };

    const browserOAuth = async (provider: OAuthProvider): Promise<void> => {
      const name = PROVIDER_NAMES[provider];
      try {
        console.log(`Signing in with ${name}`);
        analytics?.capture(ANALYTICS_EVENTS.OAUTH_SIGN_IN_STARTED, { provider, platform: 'web' });
        const { error } = await auth.signInWithOAuth({
          provider,
          options: {
            redirectTo: browserOAuthRedirect(),
            ...(provider === 'google'
              ? { queryParams: { access_type: 'offline', prompt: 'consent' } }
              : {}),
          },
        });
        if (error) reportAuthFailure(error, `${name} Sign In`);
      } catch (error) {
        reportAuthFailure(error, `${name} Sign In`);
      }
    };

    const oauth = (provider: OAuthProvider) => async (): Promise<void> => {
      if (isDesktopShell()) {
        await startDesktopOAuth(provider, { auth, analytics, settings, pendingLinkCard });
        return;
      }
      await browserOAuth(provider);
    };

    const signOut = async (): Promise<void> => {
      try {
        console.log('Signing out');
        analytics?.capture(ANALYTICS_EVENTS.USER_SIGNED_OUT);
        // The local copy of the library goes before the session does, so no other user sees it.
        await database.disconnectAndClear();
        await endSession(auth);
        forgetAccount();
        hold({ session: null, user: null, profile: null });
        await navigate('/auth');
        toast({ title: 'Signed Out', description: "You've been successfully signed out." });
      } catch (error) {
        reportAuthFailure(error, 'Sign Out');
      }
    };

    const updateProfile = async (firstName: string, lastName: string): Promise<AuthResult> => {
      if (!heldUser.current) return { error: new Error('User not authenticated') };
      try {
        const { data, error } = await auth.updateUser({
          data: { first_name: firstName, last_name: lastName },
        });
        if (error) {
          console.error('Error updating user metadata:', error);
          return { error };
        }
        if (data.user) {
          hold({ user: data.user, profile: toUserProfile(data.user) });
          setPersonProperties(data.user);
        }
        return { error: null };
      } catch (error) {
        console.error('Error in updateProfile:', error);
        return { error: asError(error) };
      }
    };

    const resetPasswordForEmail = async (email: string): Promise<AuthResult> => {
      try {
        console.log('Sending password reset email to:', email);
        const { error } = await auth.resetPasswordForEmail(email, {
          redirectTo: passwordResetRedirect(settings),
        });
        if (error) return failed(error, 'Password Reset');
        analytics?.capture(ANALYTICS_EVENTS.PASSWORD_RESET_REQUESTED, { email });
        return { error: null };
      } catch (error) {
        return failed(error, 'Password Reset');
      }
    };

    return {
      signUp,
      signIn,
      signInWithGoogle: oauth('google'),
      signInWithGithub: oauth('github'),
      signOut,
      updateProfile,
      resetPasswordForEmail,
    };
  }, [
    auth,
    analytics,
    settings,
    database,
    navigate,
    pendingLinkCard,
    heldUser,
    hold,
    setPersonProperties,
    forgetAccount,
  ]);
}
