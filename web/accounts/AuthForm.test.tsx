import '@/kit/testSupport/jsdomShims';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { AuthContext } from './authContext';
import { AuthForm } from './AuthForm';
import { quietAuthPageTests, renderPage, shownNotice } from './testSupport/authPageTests';
import { fakeAuthBackend } from './testSupport/fakeAuthBackend';
import { fakeAuthValue } from './testSupport/fakeAuthValue';

quietAuthPageTests();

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
