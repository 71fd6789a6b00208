import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  ANON_KEY,
  backendClient,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';
import { follow, lastMailTo } from './testSupport/mailLinks';

function claimsOf(token: string): Record<string, unknown> {
  return JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString('utf8'));
}

describe('sign-in service with the real backend client', () => {
  let backend: TestBackend;
  beforeEach(async () => {
    backend = await startTestBackend();
  });
  afterEach(async () => {
    await backend.close();
  });
  const lastMail = (to: string) => lastMailTo(backend, to);

  it('signs up with a confirmation mail whose link verifies and returns a code for the same browser', async () => {
    const client = backendClient(backend.url);
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const { data, error } = await client.auth.signUp({
      email: 'Ada@Example.com',
      password: 'secret-1',
      options: { data: { first_name: 'Ada', last_name: 'Lovelace' } },
    });
    expect(error).toBeNull();
    expect(data.session).toBeNull();
    expect(data.user).toMatchObject({
      email: 'ada@example.com',
      user_metadata: { first_name: 'Ada', last_name: 'Lovelace' },
    });
    expect(data.user!.confirmation_sent_at).toBeTruthy();

    const signInEarly = await client.auth.signInWithPassword({
      email: 'ada@example.com',
      password: 'secret-1',
    });
    expect(signInEarly.error).toMatchObject({
      code: 'email_not_confirmed',
      message: 'Email not confirmed',
      status: 400,
    });

    const mail = await lastMail('ada@example.com');
    expect(mail.kind).toBe('confirmation');
    const link = new URL(mail.links[0]!);
    expect(link.pathname).toBe('/auth/v1/verify');
    expect(link.searchParams.get('type')).toBe('signup');
    const landing = await follow(mail.links[0]!);
    expect(landing.origin + landing.pathname).toBe(`${backend.url}/auth`);
    expect(landing.searchParams.get('type')).toBe('signup');
    const code = landing.searchParams.get('code')!;
    expect(code).toMatch(/^[0-9a-f-]{36}$/);

    const exchanged = await client.auth.exchangeCodeForSession(code);
    expect(exchanged.error).toBeNull();
    expect(exchanged.data.user?.email_confirmed_at).toBeTruthy();
    expect(events).toContain('SIGNED_IN');
    // The same link works once only.
    const again = await follow(mail.links[0]!);
    expect(again.searchParams.get('error_code')).toBe('otp_expired');
    expect(again.searchParams.get('error_description')).toBeTruthy();
    const profiles = await backend.controls.rows<{
      first_name: string;
      last_name: string;
      email: string;
    }>('profiles');
    expect(profiles).toEqual([
      expect.objectContaining({
        first_name: 'Ada',
        last_name: 'Lovelace',
        email: 'ada@example.com',
      }),
    ]);
  });

  it('answers sign-up refusals like the hosted service', async () => {
    const client = backendClient(backend.url);
    const weak = await client.auth.signUp({ email: 'bea@example.com', password: '123' });
    expect(weak.error).toMatchObject({ code: 'weak_password', status: 422, reasons: ['length'] });
    const invalid = await client.auth.signUp({ email: 'not-an-address', password: 'secret-1' });
    expect(invalid.error).toMatchObject({ code: 'validation_failed', status: 400 });
    await seedUser(backend, { email: 'cy@example.com' });
    const taken = await client.auth.signUp({ email: 'cy@example.com', password: 'secret-1' });
    expect(taken.error).toBeNull();
    expect(taken.data.user?.identities).toEqual([]);
    expect(await backend.controls.outbox('cy@example.com')).toEqual([]);
  });

  it('answers a sign-up with a confirmed address exactly like a fresh unconfirmed sign-up', async () => {
    const seeded = await seedUser(backend, { email: 'cy@example.com', first_name: 'Cy' });
    // The answer's times must be told apart from the seeded account's: the clock moves on first.
    const seededBy = new Date().toISOString();
    while (new Date().toISOString() === seededBy)
      await new Promise((resolve) => setImmediate(resolve));
    const before = new Date().toISOString();
    const signUp = (email: string) =>
      backend.api('/auth/v1/signup', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ email, password: 'secret-1', data: { first_name: 'New' } }),
      });
    const takenResponse = await signUp('cy@example.com');
    const freshResponse = await signUp('fay@example.com');
    expect([takenResponse.status, freshResponse.status]).toEqual([200, 200]);
    const taken = await takenResponse.json();
    const fresh = await freshResponse.json();

    expect(taken.id).not.toBe(seeded.user.id);
    for (const time of [taken.created_at, taken.updated_at, taken.confirmation_sent_at])
      expect(time >= before).toBe(true);
    // Apart from its own id, address and times, the answer has what a fresh one has, and no identity.
    const comparable = (user: Record<string, unknown>) => ({
      ...user,
      id: 'id',
      email: 'email',
      created_at: 'time',
      updated_at: 'time',
      confirmation_sent_at: 'time',
      identities: [],
      user_metadata: { ...(user.user_metadata as object), email: 'email' },
    });
    expect(comparable(taken)).toEqual(comparable(fresh));
    expect(taken).not.toHaveProperty('last_sign_in_at');
    expect(taken.identities).toEqual([]);
    expect(fresh.identities).toHaveLength(1);

    // The real account is untouched and can still sign in with its own password.
    const again = await backendClient(backend.url).auth.signInWithPassword({
      email: 'cy@example.com',
      password: 'correct horse',
    });
    expect(again.error).toBeNull();
    expect(again.data.user?.user_metadata.first_name).toBe('Cy');
  });

  it('signs in with a password and issues one-hour tokens with the real claims', async () => {
    const seeded = await seedUser(backend, {
      email: 'dee@example.com',
      password: 'secret-1',
      first_name: 'Dee',
    });
    const client = backendClient(backend.url);
    const wrong = await client.auth.signInWithPassword({
      email: 'dee@example.com',
      password: 'nope-nope',
    });
    expect(wrong.error).toMatchObject({
      code: 'invalid_credentials',
      message: 'Invalid login credentials',
      status: 400,
    });
    const unknown = await client.auth.signInWithPassword({
      email: 'nobody@example.com',
      password: 'secret-1',
    });
    expect(unknown.error).toMatchObject({ code: 'invalid_credentials' });

    const { data, error } = await client.auth.signInWithPassword({
      email: 'DEE@example.com',
      password: 'secret-1',
    });
    expect(error).toBeNull();
    expect(data.session!.expires_in).toBe(3600);
    const claims = claimsOf(data.session!.access_token);
    expect(claims).toMatchObject({
      iss: `${backend.url}/auth/v1`,
      sub: seeded.user.id,
      aud: 'authenticated',
      role: 'authenticated',
      aal: 'aal1',
      email: 'dee@example.com',
      phone: '',
      is_anonymous: false,
      app_metadata: { provider: 'email', providers: ['email'] },
      user_metadata: expect.objectContaining({ first_name: 'Dee' }),
    });
    expect((claims.exp as number) - (claims.iat as number)).toBe(3600);
    expect(claims.session_id).toMatch(/^[0-9a-f-]{36}$/);
    expect(claims.amr).toEqual([{ method: 'password', timestamp: expect.any(Number) }]);

    const user = await client.auth.getUser();
    expect(user.data.user?.id).toBe(seeded.user.id);
  });

  it('rotates refresh tokens and refuses unknown ones', async () => {
    await seedUser(backend, { email: 'eli@example.com', password: 'secret-1' });
    const client = backendClient(backend.url);
    const first = (
      await client.auth.signInWithPassword({ email: 'eli@example.com', password: 'secret-1' })
    ).data.session!;
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const refreshed = await client.auth.refreshSession();
    expect(refreshed.error).toBeNull();
    expect(refreshed.data.session!.refresh_token).not.toBe(first.refresh_token);
    expect(events).toContain('TOKEN_REFRESHED');

    const raw = (token: string) =>
      backend.api('/auth/v1/token?grant_type=refresh_token', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ refresh_token: token }),
      });
    // A second tab presenting the same token straight away is not treated as theft.
    expect((await raw(first.refresh_token)).status).toBe(200);
    const unknown = await raw('not-a-token');
    expect(unknown.status).toBe(400);
    expect(await unknown.json()).toMatchObject({
      code: 'refresh_token_not_found',
      error_code: 'refresh_token_not_found',
    });
    expect(unknown.headers.get('x-supabase-api-version')).toBe('2024-01-01');
  });

  it('updates metadata and the password', async () => {
    await seedUser(backend, { email: 'fay@example.com', password: 'secret-1' });
    const client = backendClient(backend.url);
    await client.auth.signInWithPassword({ email: 'fay@example.com', password: 'secret-1' });
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => events.push(event));

    const named = await client.auth.updateUser({ data: { first_name: 'Fay', last_name: 'Wray' } });
    expect(named.error).toBeNull();
    expect(named.data.user?.user_metadata).toMatchObject({ first_name: 'Fay', last_name: 'Wray' });
    expect(events).toContain('USER_UPDATED');
    const profiles = await backend.controls.rows<{ first_name: string }>('profiles');
    expect(profiles[0]).toMatchObject({ first_name: 'Fay', last_name: 'Wray' });

    expect((await client.auth.updateUser({ password: 'secret-1' })).error).toMatchObject({
      code: 'same_password',
      status: 422,
    });
    expect((await client.auth.updateUser({ password: 'abc' })).error).toMatchObject({
      code: 'weak_password',
      status: 422,
    });
    expect((await client.auth.updateUser({ password: 'secret-2' })).error).toBeNull();
    const other = backendClient(backend.url);
    expect(
      (await other.auth.signInWithPassword({ email: 'fay@example.com', password: 'secret-1' }))
        .error,
    ).not.toBeNull();
    expect(
      (await other.auth.signInWithPassword({ email: 'fay@example.com', password: 'secret-2' }))
        .error,
    ).toBeNull();
  });

  it('signs out globally: the refresh token and the session end', async () => {
    await seedUser(backend, { email: 'kim@example.com', password: 'secret-1' });
    const client = backendClient(backend.url);
    const session = (
      await client.auth.signInWithPassword({ email: 'kim@example.com', password: 'secret-1' })
    ).data.session!;
    expect((await client.auth.signOut()).error).toBeNull();
    expect((await client.auth.getSession()).data.session).toBeNull();
    const user = await backend.api('/auth/v1/user', { token: session.access_token });
    expect(user.status).toBe(403);
    expect(await user.json()).toMatchObject({ code: 'session_not_found' });
    const refresh = await backend.api('/auth/v1/token?grant_type=refresh_token', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ refresh_token: session.refresh_token }),
    });
    expect(refresh.status).toBe(400);
  });

  it('refuses requests without the key, with forged or expired tokens, bad JSON and oversized bodies', async () => {
    const seeded = await seedUser(backend, { email: 'lee@example.com' });
    const noKey = await backend.api('/auth/v1/signup', {
      method: 'POST',
      noApiKey: true,
      body: '{}',
    });
    expect(noKey.status).toBe(401);
    expect(await noKey.json()).toMatchObject({ message: 'Invalid API key' });
    const wrongKey = await backend.api('/auth/v1/user', { headers: { apikey: 'wrong' } });
    expect(wrongKey.status).toBe(401);

    const other = await startTestBackend();
    const foreign = await seedUser(other, { email: 'lee@example.com' });
    await other.close();
    const forged = await backend.api('/auth/v1/user', { token: foreign.session.access_token });
    expect(forged.status).toBe(403);
    expect(await forged.json()).toMatchObject({ code: 'bad_jwt' });
    const expired = await backend.controls.token({
      user_id: seeded.user.id,
      expires_in: -5,
    });
    const late = await backend.api('/auth/v1/user', { token: expired.access_token });
    expect(late.status).toBe(403);
    expect((await backend.api('/auth/v1/user')).status).toBe(401);
    const anonAsUser = await backend.api('/auth/v1/user', { token: ANON_KEY });
    expect(anonAsUser.status).toBe(403);

    const badJson = await backend.api('/auth/v1/token?grant_type=password', {
      method: 'POST',
      body: '{"email":',
    });
    expect(badJson.status).toBe(400);
    expect(await badJson.json()).toMatchObject({ code: 'bad_json' });
    const big = await backend.api('/auth/v1/signup', {
      method: 'POST',
      body: JSON.stringify({ email: 'x@y.z', password: 'p'.repeat(6 * 1024 * 1024) }),
    });
    expect(big.status).toBe(413);
    const grant = await backend.api('/auth/v1/token?grant_type=magic', {
      method: 'POST',
      body: '{}',
    });
    expect(await grant.json()).toMatchObject({ code: 'unsupported_grant_type' });
    expect(await backend.controls.rows<unknown>('profiles')).toHaveLength(1);
  });
});
