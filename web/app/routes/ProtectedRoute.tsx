import type { ReactNode } from 'react';
import { Navigate } from 'react-router';
import { useAuth } from '@/accounts/authContext';
import { DatabaseReady } from '@/store/DatabaseReady';
import { FullScreenSpinner } from '@/store/FullScreenSpinner';

/** Shows its children only with a session, once the local database is open; visitors go to the auth page. */
export function ProtectedRoute({ children }: { children: ReactNode }) {
  const { session, isLoading } = useAuth();
  if (isLoading) return <FullScreenSpinner />;
  if (!session) return <Navigate to="/auth" replace />;
  return <DatabaseReady>{children}</DatabaseReady>;
}
