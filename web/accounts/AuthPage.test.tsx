import '@/kit/testSupport/jsdomShims';
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import {
  activeTab,
  quietAuthPageTests,
  renderPage,
  shownNotice,
  signedInBackend,
} from './testSupport/authPageTests';
import { fakeAuthBackend } from './testSupport/fakeAuthBackend';

quietAuthPageTests();

describe('AuthPage and the address', () => {
  it.each([
    ['/auth?mode=register', 'Register'],
    ['/auth?mode=login', 'Sign In'],
    ['/auth', 'Sign In'],
  ])('%s opens the %s tab', async (path, tab) => {
    await renderPage(path);
    expect(activeTab()).toBe(tab);
    expect(
      screen.getByRole('heading', {
        name: tab === 'Register' ? 'Create an account' : 'Welcome back',
      }),
    ).toBeInTheDocument();
  });

  it('a verified sign-up shows "Email Verified!" and the Sign In tab', async () => {
    await renderPage('/auth?mode=register&type=signup');
    expect(activeTab()).toBe('Sign In');
    expect(shownNotice()).toEqual({
      title: 'Email Verified!',
      description:
        'Your email has been successfully verified. You can now sign in to your account.',
      variant: undefined,
    });
  });

  it.each([
    ['/auth?error=access_denied', 'There was an error verifying your email. Please try again.'],
    [
      '/auth?type=signup&error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired',
      'Email link is invalid or has expired',
    ],
  ])('%s shows "Verification Error" and no recovery dialog', async (path, description) => {
    await renderPage(path);
    expect(shownNotice()).toEqual({
      title: 'Verification Error',
      description,
      variant: 'destructive',
    });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a signed-in visitor lands on /app', async () => {
    const { path } = await renderPage('/auth', signedInBackend());
    expect(path()).toBe('/app');
  });

  it('a signed-in visitor of a recovery address stays with the dialog, its hash emptied', async () => {
    window.history.replaceState(null, '', '/auth#type=recovery');
    const { path } = await renderPage('/auth#type=recovery', signedInBackend());
    const dialog = await screen.findByRole('dialog', { name: 'Set New Password' });
    await within(dialog).findByText('Please enter your new password below.');
    expect(path()).toMatch(/^\/auth/);
    expect(window.location.hash).toBe('');
  });

  it.each(['/auth?mode=reset-password', '/auth#error_code=link_expired'])(
    'a recovery visit without a session (%s) shows the dead-link state after the check',
    async (path) => {
      await renderPage(path);
      const dialog = await screen.findByRole('dialog', { name: 'Set New Password' });
      await within(dialog).findByText('Invalid or expired reset link.');
      expect(
        within(dialog).getByText('This password reset link is invalid or has expired.'),
      ).toBeVisible();
    },
  );

  it('a recovery link with tokens sets its session when none is held', async () => {
    const backend = fakeAuthBackend();
    window.history.replaceState(null, '', '/auth#type=recovery&access_token=a1&refresh_token=r1');
    await renderPage('/auth#type=recovery&access_token=a1&refresh_token=r1', backend);
    await waitFor(() =>
      expect(backend.setSession).toHaveBeenCalledWith({ access_token: 'a1', refresh_token: 'r1' }),
    );
    await screen.findByRole('dialog', { name: 'Set New Password' });
  });

  it.each([
    { answer: 'answers', signOut: null, calls: [[]] },
    {
      answer: 'cannot be reached',
      signOut: async () => ({ error: new Error('Failed to fetch') }),
      calls: [[], [{ scope: 'local' }]],
    },
  ])(
    'closing the recovery dialog with a session held clears the local data, the browser storage and the session when the backend $answer',
    async ({ signOut, calls }) => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      localStorage.setItem('ai-chat-messages', '[{"content":"first person"}]');
      localStorage.setItem('selectedSnippetId', '"snippet-1"');
      localStorage.setItem('theme', '"dark"');
      const backend = signedInBackend();
      // The local sign-out after a failed one ends the session as the backend client does.
      if (signOut) backend.signOut.mockImplementationOnce(signOut);
      const { database, path } = await renderPage('/auth?mode=reset-password', backend);
      try {
        const dialog = await screen.findByRole('dialog', { name: 'Set New Password' });
        await within(dialog).findByText('Please enter your new password below.');
        await userEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
        await waitFor(() =>
          expect(Object.fromEntries(Object.entries(localStorage))).toEqual({ theme: '"dark"' }),
        );
        expect(backend.signOut.mock.calls).toEqual(calls);
        expect(database.disconnectAndClear.mock.invocationCallOrder[0]).toBeLessThan(
          backend.signOut.mock.invocationCallOrder[0]!,
        );
        expect(path()).toMatch(/^\/auth/);
      } finally {
        localStorage.clear();
      }
    },
  );
});
