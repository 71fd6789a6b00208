import type { Session } from '@supabase/supabase-js';
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { backendClient } from '@/store/backendClient';
import { AuthContext, type AuthContextValue } from './authContext';

/** Reports the backend client's session to the screens. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null);
  const [isLoading, setIsLoading] = useState(true);

  useEffect(() => {
    const { data } = backendClient.auth.onAuthStateChange((_event, next) => {
      setSession(next);
      setIsLoading(false);
    });
    void backendClient.auth.getSession().then(({ data: current }) => {
      setSession(current.session);
      setIsLoading(false);
    });
    return () => data.subscription.unsubscribe();
  }, []);

  const value = useMemo<AuthContextValue>(() => {
    const user = session?.user ?? null;
    const metadata = (user?.user_metadata ?? {}) as Record<string, string | undefined>;
    return {
      session,
      user,
      profile: user
        ? {
            first_name: metadata.first_name ?? '',
            last_name: metadata.last_name ?? '',
            email: user.email ?? '',
          }
        : null,
      isLoading,
    };
  }, [session, isLoading]);

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}
