import type { AuthChangeEvent } from '@supabase/supabase-js';
import { vi } from 'vitest';
import type { AuthSession, AuthUser } from '../authContext';
import type { AuthBackend } from '../authSettings';

type Listener = (event: AuthChangeEvent, session: AuthSession | null) => void;

export function makeUser(fields: Partial<AuthUser> = {}): AuthUser {
  return {
    id: 'user-1',
    aud: 'authenticated',
    app_metadata: {},
    user_metadata: {},
    email: 'ada@example.com',
    created_at: '2026-01-01T00:00:00.000Z',
    ...fields,
  } as AuthUser;
}

export function makeSession(user: AuthUser = makeUser()): AuthSession {
  return {
    access_token: 'access',
    refresh_token: 'refresh',
    expires_in: 3600,
    expires_at: Math.floor(Date.now() / 1000) + 3600,
    token_type: 'bearer',
    user,
  } as AuthSession;
}

/** The sign-in service of the backend client, with every call recorded and the events under test control. */
export function fakeAuthBackend() {
  const listeners = new Set<Listener>();
  const fake = {
    listeners,
    onAuthStateChange: vi.fn((listener: Listener) => {
      listeners.add(listener);
      return { data: { subscription: { unsubscribe: () => listeners.delete(listener) } } };
    }),
    getSession: vi.fn(async () => ({
      data: { session: null as AuthSession | null },
      error: null as Error | null,
    })),
    signUp: vi.fn(async (_credentials: unknown) => ({
      data: { user: null, session: null },
      error: null as Error | null,
    })),
    signInWithPassword: vi.fn(async (_credentials: unknown) => ({
      data: {},
      error: null as Error | null,
    })),
    signInWithOAuth: vi.fn(async (_credentials: unknown) => ({
      data: { provider: 'google', url: 'https://provider.example/authorize?x=1' as string | null },
      error: null as Error | null,
    })),
    signOut: vi.fn(async () => ({ error: null })),
    updateUser: vi.fn(async (_attributes: unknown) => ({
      data: { user: null as AuthUser | null },
      error: null as Error | null,
    })),
    resetPasswordForEmail: vi.fn(async (_email: string, _options: unknown) => ({
      data: {},
      error: null as Error | null,
    })),
    exchangeCodeForSession: vi.fn(async (_code: string) => ({
      data: { session: makeSession() as AuthSession | null },
      error: null as Error | null,
    })),
    setSession: vi.fn(async (_tokens: unknown) => ({ data: {}, error: null })),
    /** Delivers an auth event to every subscriber, as the backend client does. */
    emit(event: AuthChangeEvent, session: AuthSession | null) {
      for (const listener of [...listeners]) listener(event, session);
    },
  };
  return fake;
}

export type FakeAuthBackend = ReturnType<typeof fakeAuthBackend>;

export function asAuthBackend(fake: FakeAuthBackend): AuthBackend {
  return fake as unknown as AuthBackend;
}
