import type { Session, User } from '@supabase/supabase-js';
import { createContext, useContext } from 'react';

/** The signed-in session as the backend client reports it. */
export type AuthSession = Session;
/** The backend's user record; the page reads id, email, the sign-in dates and the metadata names. */
export type AuthUser = User;

export interface UserProfile {
  first_name: string;
  last_name: string;
  email: string;
}

/** What the account operations answer: no error on success. */
export interface AuthResult {
  error: Error | null;
}

export interface AuthContextValue {
  session: AuthSession | null;
  user: AuthUser | null;
  profile: UserProfile | null;
  /** True until the first session read has ended. */
  isLoading: boolean;
  signUp: (
    email: string,
    password: string,
    firstName: string,
    lastName: string,
  ) => Promise<AuthResult>;
  signIn: (email: string, password: string) => Promise<AuthResult>;
  signInWithGoogle: () => Promise<void>;
  signInWithGithub: () => Promise<void>;
  signOut: () => Promise<void>;
  updateProfile: (firstName: string, lastName: string) => Promise<AuthResult>;
  resetPasswordForEmail: (email: string) => Promise<AuthResult>;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}
