import { render, screen } from '@testing-library/react';
import type { Session } from '@supabase/supabase-js';
import type { ReactNode } from 'react';
import { MemoryRouter, useLocation, useNavigationType } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthContextValue } from '@/accounts/authContext';
import { fakeAuthValue } from '@/accounts/testSupport/fakeAuthValue';
import { AIChatMount } from '@/app/AIChatMount';
import { AppRoutes } from './AppRoutes';

// The workspace itself needs the local store; here only its place in the route table matters.
vi.mock('@/app/layout/AppLayout', () => ({ AppLayout: () => <main data-testid="workspace" /> }));
// It waits for the local database; here the database is taken as open.
vi.mock('@/store/DatabaseReady', () => ({
  DatabaseReady: ({ children }: { children: ReactNode }) => children,
}));
// The chat panel reads the library too; here only whether it is mounted matters.
vi.mock('@/ai/AIChat', () => ({
  AIChat: ({ open }: { open: boolean }) => (
    <aside data-testid="ai-chat" data-state={open ? 'open' : 'closed'} />
  ),
}));
// The public snippet page reads from the backend; here it only has to render without the session.
vi.mock('@/export/SharedSnippetPage', () => ({
  SharedSnippetPage: () => <main data-testid="shared-snippet-page" />,
}));

const session = { access_token: 't', user: { id: 'u1', email: 'a@b.c' } } as unknown as Session;

function auth(value: Partial<AuthContextValue>): AuthContextValue {
  return fakeAuthValue(value);
}

function Where() {
  const location = useLocation();
  return (
    <output data-testid="where">
      {location.pathname}
      {location.search}|{useNavigationType()}
    </output>
  );
}

function renderAt(path: string, value: AuthContextValue, chatOpen = false) {
  return render(
    <AuthContext.Provider value={value}>
      <MemoryRouter initialEntries={[path]}>
        <AIChatMount open={chatOpen} onOpenChange={() => {}} />
        <AppRoutes />
        <Where />
      </MemoryRouter>
    </AuthContext.Provider>,
  );
}

describe('route table and guards', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    { path: '/', signedIn: true, ends: '/app|REPLACE' },
    { path: '/', signedIn: false, ends: '/auth|REPLACE' },
    // The query string is not kept: nothing returns the user there after sign-in.
    { path: '/app?view=trash', signedIn: false, ends: '/auth|REPLACE' },
    { path: '/app?view=trash', signedIn: true, ends: '/app?view=trash|POP' },
  ])('$path signed in: $signedIn ends on $ends', ({ path, signedIn, ends }) => {
    renderAt(path, auth({ session: signedIn ? session : null }));
    expect(screen.getByTestId('where').textContent).toBe(ends);
  });

  it.each(['/', '/app'])('shows only the spinner on %s while the session loads', (path) => {
    renderAt(path, auth({ isLoading: true }));
    expect(screen.getByRole('status', { name: 'Loading' })).toBeInTheDocument();
    expect(screen.getByTestId('where').textContent).toBe(`${path}|POP`);
  });

  it.each([
    ['/auth', 'auth-page'],
    ['/auth/callback', 'auth-page'],
    ['/auth-success', 'auth-success-page'],
    ['/snip/abc', 'shared-snippet-page'],
  ])('renders %s without waiting for the session', async (path, testId) => {
    renderAt(path, auth({ isLoading: true }));
    // The public snippet page's script loads first.
    expect(await screen.findByTestId(testId)).toBeInTheDocument();
    expect(screen.queryByRole('status', { name: 'Loading' })).toBeNull();
  });

  it.each(['/app/extra', '/nothing-here'])(
    'shows the not-found page for %s with one console error',
    (path) => {
      const error = vi.spyOn(console, 'error').mockImplementation(() => {});
      renderAt(path, auth({ session }));
      expect(screen.getByText('Oops! Page not found')).toBeInTheDocument();
      expect(screen.getByRole('link', { name: 'Return to Home' })).toHaveAttribute('href', '/');
      expect(error).toHaveBeenCalledTimes(1);
      expect(error).toHaveBeenCalledWith(
        '404 Error: User attempted to access non-existent route:',
        path,
      );
    },
  );
});

describe('AIChatMount', () => {
  it.each([
    { path: '/app', signedIn: true, button: true },
    { path: '/app?view=favorites&tag=t1', signedIn: true, button: true },
    { path: '/app', signedIn: false, button: false },
    // A signed-in visitor of /auth is sent on to /app, so the auth pages are seen signed out.
    { path: '/auth', signedIn: false, button: false },
    { path: '/auth-success', signedIn: true, button: false },
    { path: '/snip/abc', signedIn: true, button: false },
    { path: '/app/extra', signedIn: true, button: false },
  ])('on $path signed in $signedIn shows the button: $button', ({ path, signedIn, button }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    renderAt(path, auth({ session: signedIn ? session : null }));
    expect(screen.queryByTestId('ai-chat-button') !== null).toBe(button);
  });

  it('hides the button while the chat is open and shows the panel', async () => {
    renderAt('/app', auth({ session }), true);
    expect(screen.queryByTestId('ai-chat-button')).toBeNull();
    expect(await screen.findByTestId('ai-chat')).toHaveAttribute('data-state', 'open');
  });
});
