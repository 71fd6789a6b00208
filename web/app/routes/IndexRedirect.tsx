import { Navigate } from 'react-router';
import { useAuth } from '@/accounts/authContext';
import { FullScreenSpinner } from '@/store/FullScreenSpinner';

export function IndexRedirect() {
  const { session, isLoading } = useAuth();
  if (isLoading) return <FullScreenSpinner />;
  return <Navigate to={session ? '/app' : '/auth'} replace />;
}
