import '@/kit/testSupport/jsdomShims';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, Route, Routes } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { AuthContext } from './authContext';
import { AuthForm } from './AuthForm';
import { AuthPage } from './AuthPage';
import { REDIRECT_AFTER_UPDATE_MS } from './SetNewPasswordDialog';
import { fakeAuthBackend, makeSession } from './testSupport/fakeAuthBackend';
import { fakeAuthValue } from './testSupport/fakeAuthValue';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

function shownNotice() {
  const [record] = getToasts();
  return record?.open
    ? { title: record.title, description: record.description, variant: record.variant }
    : null;
}

function signedInBackend() {
  const backend = fakeAuthBackend();
  backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
  return backend;
}

async function renderPage(path: string, backend = fakeAuthBackend()) {
  return renderAuthProvider({
    backend,
    path,
    children: (
      <Routes>
        <Route path="/auth" element={<AuthPage />} />
        <Route path="*" element={<p>elsewhere</p>} />
      </Routes>
    ),
  });
}

function activeTab(): string | null {
  return screen.getByRole('tab', { selected: true }).textContent;
}

beforeEach(() => {
  resetToastStoreForTests();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  window.history.replaceState(null, '', '/');
});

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

describe('AuthForm', () => {
  async function fill(labels: Record<string, string>) {
    for (const [label, value] of Object.entries(labels)) {
      const field = screen.getByLabelText(label, { exact: true });
      await userEvent.clear(field);
      if (value) await userEvent.type(field, value);
    }
  }

  it.each([
    { first: '   ', last: 'Doe', marked: ['First name'] },
    { first: 'Jo', last: '  ', marked: ['Last name'] },
    { first: ' ', last: ' ', marked: ['First name', 'Last name'] },
  ])(
    'registration with first "$first" and last "$last" says so, marks $marked and sends nothing',
    async ({ first, last, marked }) => {
      const { backend } = await renderPage('/auth?mode=register');
      await fill({
        'First name': first,
        'Last name': last,
        Email: 'jo@example.com',
        Password: 'secret1',
      });
      await userEvent.click(screen.getByRole('button', { name: 'Create Account' }));
      expect(shownNotice()).toEqual({
        title: 'Registration Failed',
        description: 'First name and last name are required',
        variant: 'destructive',
      });
      const invalid = ['First name', 'Last name'].filter(
        (label) =>
          screen.getByLabelText(label, { exact: true }).getAttribute('aria-invalid') === 'true',
      );
      expect(invalid).toEqual(marked);
      expect(backend.signUp).not.toHaveBeenCalled();
    },
  );

  it.each([
    { answer: null, dialog: true, notice: null },
    { answer: 'User already registered', dialog: true, notice: 'Sign Up Failed' },
    {
      answer: 'Password should be at least 6 characters.',
      dialog: false,
      notice: 'Registration Failed',
    },
  ])('a sign-up answered $answer: verify dialog $dialog, notice $notice', async (c) => {
    const backend = fakeAuthBackend();
    backend.signUp.mockResolvedValue({
      data: { user: null, session: null },
      error: c.answer ? new Error(c.answer) : null,
    });
    await renderPage('/auth?mode=register', backend);
    await fill({
      'First name': 'Jo',
      'Last name': 'Doe',
      Email: 'jo@example.com',
      Password: 'abc',
    });
    await userEvent.click(screen.getByRole('button', { name: 'Create Account' }));
    expect(backend.signUp).toHaveBeenCalledWith({
      email: 'jo@example.com',
      password: 'abc',
      options: { data: { first_name: 'Jo', last_name: 'Doe' } },
    });
    const dialog = screen.queryByRole('dialog', { name: 'Verify your email address' });
    expect(dialog !== null).toBe(c.dialog);
    if (dialog) expect(within(dialog).getByText('jo@example.com')).toBeInTheDocument();
    expect(shownNotice()?.title ?? null).toBe(c.notice);
    // The form stays filled.
    expect(screen.getByLabelText('First name')).toHaveValue('Jo');
  });

  it('an unconfirmed sign-in opens the verify dialog; a wrong password says "Sign In Failed"', async () => {
    const backend = fakeAuthBackend();
    backend.signInWithPassword.mockResolvedValueOnce({
      data: {},
      error: new Error('Email not confirmed'),
    });
    backend.signInWithPassword.mockResolvedValueOnce({
      data: {},
      error: new Error('Invalid login credentials'),
    });
    await renderPage('/auth', backend);
    await fill({ Email: 'jo@example.com', Password: 'secret1' });
    await userEvent.click(screen.getByRole('button', { name: /^Sign In$/ }));
    const dialog = screen.getByRole('dialog', { name: 'Verify your email address' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Got it' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    await userEvent.click(screen.getByRole('button', { name: /^Sign In$/ }));
    expect(shownNotice()).toEqual({
      title: 'Sign In Failed',
      description: 'Invalid login credentials',
      variant: 'destructive',
    });
  });

  it('a successful sign-in goes to "/"', async () => {
    const { path } = await renderPage('/auth');
    await fill({ Email: 'jo@example.com', Password: 'secret1' });
    await userEvent.click(screen.getByRole('button', { name: /^Sign In$/ }));
    await waitFor(() => expect(path()).toBe('/'));
  });

  it('a thrown provider failure is titled after the provider', async () => {
    render(
      <AuthContext.Provider
        value={fakeAuthValue({
          signInWithGithub: async () => {
            throw new Error('');
          },
        })}
      >
        <MemoryRouter>
          <AuthForm mode="login" />
        </MemoryRouter>
      </AuthContext.Provider>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'GitHub' }));
    expect(shownNotice()).toEqual({
      title: 'Github Sign In Failed',
      description: 'An unexpected error occurred',
      variant: 'destructive',
    });
    expect(screen.getByRole('button', { name: 'GitHub' })).toBeEnabled();
  });

  it('the reset dialog starts with the typed address; "Try a different email" empties it', async () => {
    const { backend } = await renderPage('/auth');
    await fill({ Email: 'jo@example.com' });
    await userEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    let dialog = screen.getByRole('dialog', { name: 'Reset Password' });
    expect(within(dialog).getByLabelText('Email')).toHaveValue('jo@example.com');
    await userEvent.click(within(dialog).getByRole('button', { name: 'Send Reset Link' }));
    await within(dialog).findByText('Password reset instructions sent');
    expect(backend.resetPasswordForEmail).toHaveBeenCalledWith('jo@example.com', {
      redirectTo: 'http://localhost:3000/auth#type=recovery',
    });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Try a different email' }));
    expect(within(dialog).getByLabelText('Email')).toHaveValue('');

    await userEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    await userEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    dialog = screen.getByRole('dialog', { name: 'Reset Password' });
    expect(within(dialog).getByLabelText('Email')).toHaveValue('jo@example.com');
  });

  it('a reset request the backend refuses keeps the form', async () => {
    const backend = fakeAuthBackend();
    backend.resetPasswordForEmail.mockResolvedValue({
      data: {},
      error: new Error('For security purposes, you can only request this after 60 seconds.'),
    });
    await renderPage('/auth', backend);
    await fill({ Email: 'jo@example.com' });
    await userEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    const dialog = screen.getByRole('dialog', { name: 'Reset Password' });
    await userEvent.click(within(dialog).getByRole('button', { name: 'Send Reset Link' }));
    expect(shownNotice()?.title).toBe('Password Reset Failed');
    expect(within(dialog).getByRole('button', { name: 'Send Reset Link' })).toBeEnabled();
  });
});

describe('SetNewPasswordDialog', () => {
  async function openWithSession() {
    const backend = signedInBackend();
    const rendered = await renderPage('/auth?mode=reset-password', backend);
    const dialog = await screen.findByRole('dialog', { name: 'Set New Password' });
    await within(dialog).findByText('Please enter your new password below.');
    return { ...rendered, dialog };
  }

  async function fill(dialog: HTMLElement, password: string, confirmation: string) {
    const newPassword = within(dialog).getByLabelText('New Password');
    const confirm = within(dialog).getByLabelText('Confirm Password');
    for (const [field, value] of [
      [newPassword, password],
      [confirm, confirmation],
    ] as const) {
      await userEvent.clear(field);
      if (value) await userEvent.type(field, value);
    }
    // Past the browser's own checks, so the dialog's run as they do where those pass.
    newPassword.closest('form')!.noValidate = true;
    return within(dialog).getByRole('button', { name: 'Update Password' });
  }

  async function submit(dialog: HTMLElement, password: string, confirmation: string) {
    await userEvent.click(await fill(dialog, password, confirmation));
  }

  it.each([
    ['', 'abcdef', 'Missing Password', 'Please enter and confirm your new password'],
    ['abc', 'abd', "Passwords Don't Match", 'Please make sure both passwords match'],
    ['abc', 'abc', 'Password Too Short', 'Password must be at least 6 characters long'],
  ])('%j and %j give "%s"', async (password, confirmation, title, description) => {
    const { dialog, backend } = await openWithSession();
    await submit(dialog, password, confirmation);
    expect(shownNotice()).toEqual({ title, description, variant: 'destructive' });
    expect(backend.updateUser).not.toHaveBeenCalled();
  });

  it('a refused update shows its message and keeps the form', async () => {
    const { dialog, backend } = await openWithSession();
    backend.updateUser.mockResolvedValue({
      data: { user: null },
      error: new Error('New password should be different from the old password.'),
    });
    await submit(dialog, 'same old', 'same old');
    expect(shownNotice()).toEqual({
      title: 'Password Update Failed',
      description: 'New password should be different from the old password.',
      variant: 'destructive',
    });
    expect(within(dialog).getByRole('button', { name: 'Update Password' })).toBeEnabled();
  });

  it('a session gone by the submit is a "Session Error"', async () => {
    const { dialog, backend } = await openWithSession();
    backend.getSession.mockResolvedValue({ data: { session: null }, error: null });
    await submit(dialog, 'brand new', 'brand new');
    expect(shownNotice()?.title).toBe('Session Error');
  });

  it('after success the dialog cannot be closed and the app opens 2 seconds later', async () => {
    const { dialog, backend, path, analytics } = await openWithSession();
    const button = await fill(dialog, 'brand new', 'brand new');
    // The redirect waits on a timer; a held clock shows it keeps the whole wait on any machine.
    // (User events wait on that clock too, so the press is a plain click.)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await act(async () => {
      fireEvent.click(button);
    });
    expect(backend.updateUser).toHaveBeenCalledWith({ password: 'brand new' });
    expect(shownNotice()).toEqual({
      title: 'Password Updated',
      description: 'Your password has been successfully updated',
      variant: undefined,
    });
    expect(analytics.capture).toHaveBeenCalledWith('password_reset_completed');
    expect(within(dialog).getByText('Redirecting you to the app...')).toBeInTheDocument();
    fireEvent.keyDown(within(dialog).getByText('Redirecting you to the app...'), { key: 'Escape' });
    expect(screen.getByRole('dialog', { name: 'Set New Password' })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(REDIRECT_AFTER_UPDATE_MS - 1));
    expect(path()).toMatch(/^\/auth/);
    act(() => vi.advanceTimersByTime(1));
    expect(path()).toBe('/app');
  });
});
