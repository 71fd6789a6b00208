import { lazy, Suspense, useEffect } from 'react';
import { Route, Routes, useLocation } from 'react-router';
import { AuthPage } from '@/accounts/AuthPage';
import { useAuth } from '@/accounts/authContext';
import { AuthSuccessPage } from '@/accounts/AuthSuccessPage';
import { markFirstScreenPainted } from '@/app/firstScreenPainted';
import { NotFoundPage } from '@/app/NotFoundPage';
import { FullScreenSpinner } from '@/store/FullScreenSpinner';
import { IndexRedirect } from './IndexRedirect';
import { ProtectedRoute } from './ProtectedRoute';

// The workspace (lists, editors, drag and drop) is a script of its own, so the sign-in screen, the
// first screen of a visitor, does not wait for it to load.
const loadWorkspace = () => import('@/app/layout/AppLayout');
const AppLayout = lazy(() => loadWorkspace().then((module) => ({ default: module.AppLayout })));

// The public snippet page (the read-only editor) likewise.
const SharedSnippetPage = lazy(() =>
  import('@/export/SharedSnippetPage').then((module) => ({ default: module.SharedSnippetPage })),
);

export function AppRoutes() {
  const { isLoading } = useAuth();
  // The index only sends the visitor on: the first screen is the page it leads to.
  const redirecting = useLocation().pathname === '/';
  // Fetched once the session is known and the screen after it has painted: earlier, its scripts
  // would hold up that first screen (in the desktop window by half a second). A signed-in start asks
  // for it at once anyway, through the route. A signed-out start opens its database then too, and
  // the analytics client starts.
  useEffect(() => {
    if (isLoading || redirecting) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        markFirstScreenPainted();
        void loadWorkspace();
      });
    });
    return () => cancelAnimationFrame(frame);
  }, [isLoading, redirecting]);
  return (
    <Routes>
      <Route path="/" element={<IndexRedirect />} />
      <Route
        path="/app"
        element={
          <ProtectedRoute>
            <Suspense fallback={<FullScreenSpinner />}>
              <AppLayout />
            </Suspense>
          </ProtectedRoute>
        }
      />
      <Route path="/auth" element={<AuthPage />} />
      <Route path="/auth/callback" element={<AuthPage />} />
      <Route path="/auth-success" element={<AuthSuccessPage />} />
      <Route
        path="/snip/:snippetId"
        element={
          <Suspense fallback={<FullScreenSpinner />}>
            <SharedSnippetPage />
          </Suspense>
        }
      />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
