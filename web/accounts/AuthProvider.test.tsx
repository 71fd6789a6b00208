import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getDefaultStore } from 'jotai';
import { defaultLanguageAtom, selectedSnippetIdAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { useAuth } from './authContext';
import { fakeAuthBackend, makeSession, makeUser } from './testSupport/fakeAuthBackend';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

const NOW = Date.parse('2026-03-01T12:00:00.000Z');

function shownNotice() {
  const [record] = getToasts();
  return record?.open ? { title: record.title, description: record.description } : null;
}

beforeEach(() => {
  resetToastStoreForTests();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeHostBridge();
});

describe('start-up read', () => {
  it('holds a stored session, its profile and named person properties, then stops loading', async () => {
    const backend = fakeAuthBackend();
    const user = makeUser({ user_metadata: { first_name: 'Ada', last_name: 'Lovelace' } });
    backend.getSession.mockResolvedValue({ data: { session: makeSession(user) }, error: null });
    const { current, analytics } = await renderAuthProvider({ backend });
    expect(current().isLoading).toBe(false);
    expect(current().user?.id).toBe('user-1');
    expect(current().profile).toEqual({
      first_name: 'Ada',
      last_name: 'Lovelace',
      email: 'ada@example.com',
    });
    expect(analytics.setPersonProperties).toHaveBeenCalledWith({
      first_name: 'Ada',
      last_name: 'Lovelace',
      full_name: 'Ada Lovelace',
    });
    expect(console.log).toHaveBeenCalledWith('Initial session check:', 'ada@example.com');
  });

  it.each([
    ['no session', { data: { session: null }, error: null }],
    ['a failing read', { data: { session: null }, error: new Error('offline') }],
  ])('with %s it stops loading signed out', async (_case, answer) => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue(answer);
    const { current } = await renderAuthProvider({ backend });
    expect(current()).toMatchObject({ isLoading: false, session: null, user: null, profile: null });
  });

  it('stays loading until the read ends', async () => {
    const backend = fakeAuthBackend();
    let finish: (value: Awaited<ReturnType<typeof backend.getSession>>) => void = () => {};
    backend.getSession.mockReturnValue(new Promise((resolve) => (finish = resolve)));
    const { current } = await renderAuthProvider({ backend });
    expect(current().isLoading).toBe(true);
    await act(async () => finish({ data: { session: null }, error: null }));
    expect(current().isLoading).toBe(false);
  });

  it('ends its subscription on unmount', async () => {
    const { backend } = await renderAuthProvider();
    expect(backend.listeners.size).toBe(1);
    const { cleanup } = await import('@testing-library/react');
    cleanup();
    expect(backend.listeners.size).toBe(0);
  });
});

describe('auth event rules', () => {
  it.each([
    { confirmedSecondsAgo: 10, notice: true },
    { confirmedSecondsAgo: 15, notice: true },
    { confirmedSecondsAgo: 20, notice: false },
  ])(
    'SIGNED_IN confirmed $confirmedSecondsAgo s ago shows "Email Verified!": $notice',
    async ({ confirmedSecondsAgo, notice }) => {
      vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
      const { backend, analytics } = await renderAuthProvider();
      const user = makeUser({
        email_confirmed_at: new Date(NOW - confirmedSecondsAgo * 1000).toISOString(),
        last_sign_in_at: new Date(NOW).toISOString(),
      });
      act(() => backend.emit('SIGNED_IN', makeSession(user)));
      const captured = analytics.capture.mock.calls.filter(
        ([event]) => event === 'email_verification_completed',
      );
      if (notice) {
        expect(shownNotice()).toEqual({
          title: 'Email Verified!',
          description: "Your email has been successfully verified and you're now signed in.",
        });
        expect(captured).toEqual([['email_verification_completed', { email: 'ada@example.com' }]]);
      } else {
        expect(shownNotice()).toBeNull();
        expect(captured).toEqual([]);
      }
      // Rule 5 runs as well: the user is held and identified.
      expect(analytics.identify).toHaveBeenCalledWith('user-1', {
        email: 'ada@example.com',
        created_at: '2026-01-01T00:00:00.000Z',
      });
    },
  );

  it('SIGNED_IN without a last sign-in date is no fresh confirmation', async () => {
    vi.useFakeTimers({ now: NOW, toFake: ['Date'] });
    const { backend } = await renderAuthProvider();
    const user = makeUser({ email_confirmed_at: new Date(NOW).toISOString() });
    act(() => backend.emit('SIGNED_IN', makeSession(user)));
    expect(shownNotice()).toBeNull();
  });

  it('USER_UPDATED of a user already held confirmed shows nothing and captures nothing', async () => {
    const { backend, analytics, current } = await renderAuthProvider();
    const confirmed = makeUser({
      email_confirmed_at: '2025-12-01T00:00:00.000Z',
      user_metadata: { first_name: 'Ada', last_name: 'L' },
    });
    act(() => backend.emit('TOKEN_REFRESHED', makeSession(confirmed)));
    analytics.capture.mockClear();
    const renamed = makeUser({
      ...confirmed,
      user_metadata: { first_name: 'Ada', last_name: 'Byron' },
    });
    act(() => backend.emit('USER_UPDATED', makeSession(renamed)));
    expect(shownNotice()).toBeNull();
    expect(analytics.capture).not.toHaveBeenCalled();
    expect(current().profile?.last_name).toBe('Byron');
  });

  it.each([
    ['no user was held', null],
    ['the held user was unconfirmed', makeUser()],
  ])('USER_UPDATED bringing a confirmation when %s shows the notice', async (_case, before) => {
    const { backend, analytics } = await renderAuthProvider();
    if (before) act(() => backend.emit('SIGNED_IN', makeSession(before)));
    const confirmed = makeUser({ email_confirmed_at: '2026-02-01T00:00:00.000Z' });
    act(() => backend.emit('USER_UPDATED', makeSession(confirmed)));
    expect(shownNotice()).toEqual({
      title: 'Email Verified!',
      description:
        'Your email has been successfully verified. You can now sign in to your account.',
    });
    expect(analytics.capture).toHaveBeenCalledWith('email_verification_completed', {
      email: 'ada@example.com',
    });
    expect(console.log).toHaveBeenCalledWith('Email verification detected');
  });

  it('PASSWORD_RECOVERY sets the session and profile without any analytics identity', async () => {
    const { backend, analytics, current } = await renderAuthProvider();
    const user = makeUser({ user_metadata: { full_name: 'Grace Brewster Hopper' } });
    act(() => backend.emit('PASSWORD_RECOVERY', makeSession(user)));
    expect(current().session?.user.id).toBe('user-1');
    expect(current().profile).toEqual({
      first_name: 'Grace',
      last_name: 'Hopper',
      email: 'ada@example.com',
    });
    expect(analytics.identify).not.toHaveBeenCalled();
    expect(analytics.reset).not.toHaveBeenCalled();
    expect(analytics.setPersonProperties).not.toHaveBeenCalled();
  });

  it('a sign-in identifies the user and sets named person properties; a sign-out resets', async () => {
    const { backend, analytics, current } = await renderAuthProvider();
    const user = makeUser({ user_metadata: { full_name: '   ' } });
    act(() => backend.emit('SIGNED_IN', makeSession(user)));
    expect(current().profile).toEqual({ first_name: '', last_name: '', email: 'ada@example.com' });
    expect(analytics.identify).toHaveBeenCalledTimes(1);
    expect(analytics.setPersonProperties).not.toHaveBeenCalled();

    act(() => backend.emit('SIGNED_OUT', null));
    expect(current()).toMatchObject({ session: null, user: null, profile: null });
    expect(analytics.reset).toHaveBeenCalledTimes(1);
  });
});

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

describe('sign-out', () => {
  it('captures, clears the local data, ends the session, goes to /auth and says so, in order', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    const order: string[] = [];
    rendered.analytics.capture.mockImplementation((event: string) => order.push(event));
    rendered.database.disconnectAndClear.mockImplementation(async () => {
      order.push('disconnectAndClear');
    });
    backend.signOut.mockImplementation(async () => {
      order.push('backend sign-out');
      return { error: null };
    });
    await act(() => rendered.current().signOut());
    expect(order).toEqual(['user_signed_out', 'disconnectAndClear', 'backend sign-out']);
    expect(rendered.current()).toMatchObject({ session: null, user: null, profile: null });
    expect(rendered.path()).toBe('/auth');
    expect(shownNotice()).toEqual({
      title: 'Signed Out',
      description: "You've been successfully signed out.",
    });
  });

  it.each([
    {
      answer: 'an error (backend unreachable)',
      global: async () => ({ error: new Error('Failed to fetch') }),
    },
    {
      answer: 'a throw (HTML instead of JSON)',
      global: async (): Promise<{ error: Error | null }> => {
        throw new SyntaxError('Unexpected token < in JSON');
      },
    },
  ])('a backend sign-out answering $answer still signs this device out', async ({ global }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    backend.signOut.mockImplementationOnce(global).mockImplementationOnce(async () => {
      backend.emit('SIGNED_OUT', null);
      return { error: null };
    });
    await act(() => rendered.current().signOut());
    expect(backend.signOut.mock.calls).toEqual([[], [{ scope: 'local' }]]);
    expect(rendered.current()).toMatchObject({ session: null, user: null, profile: null });
    expect(rendered.path()).toBe('/auth');
    expect(shownNotice()).toEqual({
      title: 'Signed Out',
      description: "You've been successfully signed out.",
    });
  });

  it('leaves only the device preferences in browser storage and forgets the open snippet', async () => {
    const account = {
      // Stored sessions that cannot be parsed go as well.
      tavrin_auth_token: '{"access_token":',
      'tavrin_auth_token-code-verifier': '"v"',
      'ai-chat-messages': '[]',
      selectedSnippetId: '"snippet-1"',
      selectedFragmentId: '"fragment-1"',
      'tavrin-pending-edits:snippet-1': '{}',
    };
    const device = {
      theme: '"dark"',
      accentColor: '"teal"',
      'ai-chat-width': '420',
      'markdown-preview-visible': 'true',
    };
    for (const [key, value] of Object.entries({ ...account, ...device }))
      localStorage.setItem(key, value);
    const store = getDefaultStore();
    store.set(selectedSnippetIdAtom, 'snippet-1');
    store.set(selectedSnippetIdsAtom, new Set(['snippet-1', 'snippet-2']));
    store.set(defaultLanguageAtom, 'rust');
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    try {
      await act(() => rendered.current().signOut());
      expect(Object.fromEntries(Object.entries(localStorage))).toEqual(device);
      expect(store.get(selectedSnippetIdAtom)).toBeNull();
      expect(store.get(selectedSnippetIdsAtom).size).toBe(0);
      expect(store.get(defaultLanguageAtom)).toBe('plaintext');
    } finally {
      localStorage.clear();
    }
  });

  it('a failing local wipe keeps the session and the address and shows "Sign Out Failed"', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend, path: '/app?view=trash' });
    rendered.database.disconnectAndClear.mockRejectedValue(new Error('database is locked'));
    await act(() => rendered.current().signOut());
    expect(backend.signOut).not.toHaveBeenCalled();
    expect(rendered.current().session).not.toBeNull();
    expect(rendered.path()).toBe('/app?view=trash');
    expect(shownNotice()).toEqual({ title: 'Sign Out Failed', description: 'database is locked' });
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

describe('useAuth', () => {
  it('fails outside the provider', () => {
    expect(() => renderHook(() => useAuth())).toThrow(
      'useAuth must be used within an AuthProvider',
    );
  });
});
