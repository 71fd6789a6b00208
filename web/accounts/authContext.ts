import type { Session, User } from '@supabase/supabase-js';
import { createContext, useContext } from 'react';

export interface UserProfile {
  first_name: string;
  last_name: string;
  email: string;
}

export interface AuthContextValue {
  session: Session | null;
  user: User | null;
  profile: UserProfile | null;
  isLoading: boolean;
}

export const AuthContext = createContext<AuthContextValue | null>(null);

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}
