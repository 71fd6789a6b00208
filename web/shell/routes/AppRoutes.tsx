import { Route, Routes } from 'react-router';
import { AuthPage } from '@/accounts/AuthPage';
import { AuthSuccessPage } from '@/accounts/AuthSuccessPage';
import { SharedSnippetPage } from '@/export/SharedSnippetPage';
import { AppLayout } from '@/shell/layout/AppLayout';
import { NotFoundPage } from '@/shell/NotFoundPage';
import { IndexRedirect } from './IndexRedirect';
import { ProtectedRoute } from './ProtectedRoute';

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<IndexRedirect />} />
      <Route
        path="/app"
        element={
          <ProtectedRoute>
            <AppLayout />
          </ProtectedRoute>
        }
      />
      <Route path="/auth" element={<AuthPage />} />
      <Route path="/auth/callback" element={<AuthPage />} />
      <Route path="/auth-success" element={<AuthSuccessPage />} />
      <Route path="/snip/:snippetId" element={<SharedSnippetPage />} />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
