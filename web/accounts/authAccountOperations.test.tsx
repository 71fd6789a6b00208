import { act } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { getToasts } from '@/kit/toastStore';
import { installFakeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import type { useAuth } from './authContext';
import { quietAuthTests, shownNotice } from './testSupport/authProviderTests';
import { fakeAuthBackend, makeSession, makeUser } from './testSupport/fakeAuthBackend';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

quietAuthTests();

describe('account operations', () => {
  it('signUp sends the names as metadata without a redirect and captures the sign-up', async () => {
    const { backend, analytics, current } = await renderAuthProvider();
    const result = await current().signUp('ada@example.com', 'secret1', 'Ada', 'Lovelace');
    expect(result).toEqual({ error: null });
    expect(backend.signUp).toHaveBeenCalledWith({
      email: 'ada@example.com',
      password: 'secret1',
      options: { data: { first_name: 'Ada', last_name: 'Lovelace' } },
    });
    expect(analytics.capture).toHaveBeenCalledWith('user_signed_up', {
      email: 'ada@example.com',
      first_name: 'Ada',
      last_name: 'Lovelace',
    });
  });

  it.each([
    {
      operation: 'signUp' as const,
      method: 'signUp' as const,
      label: 'Sign Up',
      run: (auth: ReturnType<typeof useAuth>) => auth.signUp('a@b.co', 'x', 'A', 'B'),
    },
    {
      operation: 'signIn' as const,
      method: 'signInWithPassword' as const,
      label: 'Sign In',
      run: (auth: ReturnType<typeof useAuth>) => auth.signIn('a@b.co', 'x'),
    },
    {
      operation: 'resetPasswordForEmail' as const,
      method: 'resetPasswordForEmail' as const,
      label: 'Password Reset',
      run: (auth: ReturnType<typeof useAuth>) => auth.resetPasswordForEmail('a@b.co'),
    },
  ])('$operation reports a backend error as "$label Failed" and returns it', async (c) => {
    const backend = fakeAuthBackend();
    const error = new Error('Invalid login credentials');
    (backend[c.method] as ReturnType<typeof vi.fn>).mockResolvedValue({ data: {}, error });
    const { current, analytics } = await renderAuthProvider({ backend });
    let result: unknown;
    await act(async () => {
      result = await c.run(current());
    });
    expect(result).toEqual({ error });
    expect(shownNotice()).toEqual({
      title: `${c.label} Failed`,
      description: 'Invalid login credentials',
    });
    expect(getToasts()[0]?.variant).toBe('destructive');
    expect(console.error).toHaveBeenCalledWith(`${c.label} error:`, error);
    expect(analytics.capture).not.toHaveBeenCalled();
  });

  it('a thrown backend failure is reported, never thrown', async () => {
    const backend = fakeAuthBackend();
    backend.signInWithPassword.mockRejectedValue(new TypeError('Failed to fetch'));
    const { current } = await renderAuthProvider({ backend });
    let result: { error: Error | null } | undefined;
    await act(async () => {
      result = await current().signIn('a@b.co', 'x');
    });
    expect(result?.error?.message).toBe('Failed to fetch');
    expect(shownNotice()?.title).toBe('Sign In Failed');
  });

  it('signIn welcomes the user back and captures the password sign-in', async () => {
    const { current, analytics } = await renderAuthProvider();
    await act(async () => void (await current().signIn('ada@example.com', 'secret1')));
    expect(shownNotice()).toEqual({
      title: 'Welcome back!',
      description: "You've successfully signed in.",
    });
    expect(analytics.capture).toHaveBeenCalledWith('user_signed_in', {
      email: 'ada@example.com',
      method: 'password',
    });
  });

  it.each([
    { desktop: false, isDevelopment: false, redirect: 'http://localhost:3000/auth#type=recovery' },
    { desktop: true, isDevelopment: false, redirect: 'https://app.example/auth#type=recovery' },
    { desktop: true, isDevelopment: true, redirect: 'http://localhost:3000/auth#type=recovery' },
  ])(
    'the reset mail leads to $redirect (desktop $desktop, development $isDevelopment)',
    async ({ desktop, isDevelopment, redirect }) => {
      if (desktop) installFakeHostBridge();
      const { backend, current, analytics } = await renderAuthProvider({
        settings: { webAppOrigin: 'https://app.example', isDevelopment },
      });
      const result = await current().resetPasswordForEmail('ada@example.com');
      expect(result).toEqual({ error: null });
      expect(backend.resetPasswordForEmail).toHaveBeenCalledWith('ada@example.com', {
        redirectTo: redirect,
      });
      expect(analytics.capture).toHaveBeenCalledWith('password_reset_requested', {
        email: 'ada@example.com',
      });
    },
  );

  it('updateProfile without a user answers "User not authenticated"', async () => {
    const { current, backend } = await renderAuthProvider();
    const result = await current().updateProfile('A', 'B');
    expect(result.error?.message).toBe('User not authenticated');
    expect(backend.updateUser).not.toHaveBeenCalled();
  });

  it('updateProfile holds the answered user and its profile and shows no notice', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const renamed = makeUser({ user_metadata: { first_name: 'Augusta', last_name: 'King' } });
    backend.updateUser.mockResolvedValue({ data: { user: renamed }, error: null });
    const { current, analytics } = await renderAuthProvider({ backend });
    await act(async () => {
      expect(await current().updateProfile('Augusta', 'King')).toEqual({ error: null });
    });
    expect(backend.updateUser).toHaveBeenCalledWith({
      data: { first_name: 'Augusta', last_name: 'King' },
    });
    expect(current().profile?.first_name).toBe('Augusta');
    expect(current().session).not.toBeNull();
    expect(analytics.setPersonProperties).toHaveBeenLastCalledWith({
      first_name: 'Augusta',
      last_name: 'King',
      full_name: 'Augusta King',
    });
    expect(shownNotice()).toBeNull();
  });

  it('updateProfile returns a backend error without a notice', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    backend.updateUser.mockResolvedValue({ data: { user: null }, error: new Error('refused') });
    const { current } = await renderAuthProvider({ backend });
    const result = await current().updateProfile('A', 'B');
    expect(result.error?.message).toBe('refused');
    expect(console.error).toHaveBeenCalledWith('Error updating user metadata:', result.error);
    expect(shownNotice()).toBeNull();
  });
});

describe('Google and GitHub sign-in', () => {
  it.each([
    {
      provider: 'google' as const,
      call: 'signInWithGoogle' as const,
      queryParams: { access_type: 'offline', prompt: 'consent' },
    },
    { provider: 'github' as const, call: 'signInWithGithub' as const, queryParams: undefined },
  ])('in a browser $provider redirects back to /auth', async ({ provider, call, queryParams }) => {
    const { backend, current, analytics } = await renderAuthProvider();
    await current()[call]();
    expect(backend.signInWithOAuth).toHaveBeenCalledWith({
      provider,
      options: {
        redirectTo: 'http://localhost:3000/auth',
        ...(queryParams ? { queryParams } : {}),
      },
    });
    expect(analytics.capture).toHaveBeenCalledWith('oauth_sign_in_started', {
      provider,
      platform: 'web',
    });
  });

  it.each([
    { desktop: false, title: 'GitHub Sign In Failed' },
    { desktop: true, title: 'Github Sign In Failed' },
  ])('a failing GitHub start (desktop $desktop) is titled "$title"', async ({ desktop, title }) => {
    if (desktop) installFakeHostBridge();
    const backend = fakeAuthBackend();
    backend.signInWithOAuth.mockResolvedValue({
      data: { provider: 'github', url: null },
      error: new Error('provider is not enabled'),
    });
    const { current } = await renderAuthProvider({ backend });
    await act(() => current().signInWithGithub());
    expect(shownNotice()).toEqual({ title, description: 'provider is not enabled' });
  });
});
