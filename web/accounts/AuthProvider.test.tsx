import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useAuth } from './authContext';
import { NOW, quietAuthTests, shownNotice } from './testSupport/authProviderTests';
import { fakeAuthBackend, makeSession, makeUser } from './testSupport/fakeAuthBackend';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

quietAuthTests();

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

describe('useAuth', () => {
  it('fails outside the provider', () => {
    expect(() => renderHook(() => useAuth())).toThrow(
      'useAuth must be used within an AuthProvider',
    );
  });
});
