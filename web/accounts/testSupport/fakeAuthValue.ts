import type { AuthContextValue } from '../authContext';

const succeed = async () => ({ error: null });
const nothing = async () => {};

/**
 * A whole `useAuth` value for tests of screens that read it: signed out and loaded unless the
 * overrides say otherwise; every operation resolves without doing anything.
 */
export function fakeAuthValue(overrides: Partial<AuthContextValue> = {}): AuthContextValue {
  return {
    session: null,
    user: null,
    profile: null,
    isLoading: false,
    signUp: succeed,
    signIn: succeed,
    signInWithGoogle: nothing,
    signInWithGithub: nothing,
    signOut: nothing,
    updateProfile: succeed,
    resetPasswordForEmail: succeed,
    ...overrides,
  };
}
