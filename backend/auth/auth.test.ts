import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  ANON_KEY,
  backendClient,
  MemoryStorage,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';

interface Mail {
  to: string;
  subject: string;
  links: string[];
  kind: string;
}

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

  async function lastMail(to: string): Promise<Mail> {
    const mails = await backend.controls.outbox(to);
    expect(mails.length).toBeGreaterThan(0);
    return mails.at(-1)!;
  }

  async function follow(link: string): Promise<URL> {
    const response = await fetch(link, { redirect: 'manual' });
    expect([302, 303]).toContain(response.status);
    return new URL(response.headers.get('location')!);
  }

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

  it('recovers a password through the mail link and the code exchange', async () => {
    await seedUser(backend, { email: 'gus@example.com', password: 'secret-1' });
    const client = backendClient(backend.url);
    const events: string[] = [];
    client.auth.onAuthStateChange((event) => events.push(event));
    const redirectTo = 'http://127.0.0.1:5173/auth#type=recovery';
    // An unknown address gets the same answer (and no mail), so the form cannot probe for accounts.
    const unknown = await client.auth.resetPasswordForEmail('nobody@example.com', { redirectTo });
    expect(unknown.error).toBeNull();
    expect(await backend.controls.outbox('nobody@example.com')).toEqual([]);
    // Each request keeps a new verifier beside the session; the last mail's link goes with it.
    const { error } = await client.auth.resetPasswordForEmail('gus@example.com', { redirectTo });
    expect(error).toBeNull();

    const mail = await lastMail('gus@example.com');
    expect(mail.kind).toBe('recovery');
    expect(new URL(mail.links[0]!).searchParams.get('token')).toMatch(/^pkce_/);
    const landing = await follow(mail.links[0]!);
    expect(`${landing.origin}${landing.pathname}`).toBe('http://127.0.0.1:5173/auth');
    expect(landing.hash).toBe('#type=recovery');
    const exchanged = await client.auth.exchangeCodeForSession(landing.searchParams.get('code')!);
    expect(exchanged.error).toBeNull();
    expect(events).toContain('PASSWORD_RECOVERY');
    expect((await client.auth.updateUser({ password: 'secret-new' })).error).toBeNull();
    const fresh = backendClient(backend.url);
    expect(
      (await fresh.auth.signInWithPassword({ email: 'gus@example.com', password: 'secret-new' }))
        .error,
    ).toBeNull();
  });

  it('sends redirects only to the page origins, the desktop scheme and its own address', async () => {
    await seedUser(backend, { email: 'hal@example.com', password: 'secret-1' });
    const client = backendClient(backend.url);
    await client.auth.resetPasswordForEmail('hal@example.com', {
      redirectTo: 'https://evil.example/steal',
    });
    const landing = await follow((await lastMail('hal@example.com')).links[0]!);
    expect(landing.origin).toBe(backend.url);
  });

  it.each(['google', 'github'] as const)(
    'signs in with %s through the stand-in provider page',
    async (provider) => {
      const storage = new MemoryStorage();
      const client = backendClient(backend.url, storage);
      const { data, error } = await client.auth.signInWithOAuth({
        provider,
        options: {
          redirectTo: `${backend.url}/auth-success`,
          skipBrowserRedirect: true,
          queryParams: { access_type: 'offline', prompt: 'consent' },
        },
      });
      expect(error).toBeNull();
      const authorize = await follow(data.url!);
      expect(authorize.pathname).toBe(`/auth/v1/provider/${provider}`);
      const page = await fetch(authorize);
      expect(page.status).toBe(200);
      expect(await page.text()).toContain('local stand-in');

      // A person presses "Continue" on the page.
      const consent = await fetch(authorize, {
        method: 'POST',
        redirect: 'manual',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({
          state: authorize.searchParams.get('state')!,
          decision: 'approve',
          email: 'ivy@example.com',
          full_name: 'Ivy Lee Long',
        }),
      });
      expect(consent.status).toBe(303);
      const back = new URL(consent.headers.get('location')!);
      expect(`${back.origin}${back.pathname}`).toBe(`${backend.url}/auth-success`);
      const session = await client.auth.exchangeCodeForSession(back.searchParams.get('code')!);
      expect(session.error).toBeNull();
      expect(session.data.user).toMatchObject({
        email: 'ivy@example.com',
        app_metadata: { provider, providers: [provider] },
        user_metadata: expect.objectContaining({ full_name: 'Ivy Lee Long' }),
      });
      const profiles = await backend.controls.rows<{ first_name: string; last_name: string }>(
        'profiles',
      );
      expect(profiles[0]).toMatchObject({ first_name: 'Ivy', last_name: 'Long' });
    },
  );

  it('returns the error parameters when the provider page is refused, and refuses bad exchanges', async () => {
    const client = backendClient(backend.url);
    const start = async () =>
      (
        await client.auth.signInWithOAuth({
          provider: 'github',
          options: { redirectTo: `${backend.url}/auth?x=1`, skipBrowserRedirect: true },
        })
      ).data.url!;
    const refused = await backend.controls.oauth('github', {
      url: await start(),
      decision: 'refuse',
    });
    const location = new URL(refused.location);
    expect(location.searchParams.get('x')).toBe('1');
    expect(location.searchParams.get('error')).toBe('access_denied');
    expect(location.searchParams.get('error_code')).toBeTruthy();
    expect(location.searchParams.get('error_description')).toBeTruthy();

    const approved = await backend.controls.oauth('github', {
      url: await start(),
      email: 'jo@example.com',
    });
    const code = new URL(approved.location).searchParams.get('code')!;
    const exchange = (body: unknown) =>
      backend.api('/auth/v1/token?grant_type=pkce', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
    const badVerifier = await exchange({ auth_code: code, code_verifier: 'x'.repeat(56) });
    expect(badVerifier.status).toBe(400);
    expect(await badVerifier.json()).toMatchObject({ code: 'bad_code_verifier' });
    expect((await client.auth.exchangeCodeForSession(code)).error).toBeNull();
    const reused = await exchange({ auth_code: code, code_verifier: 'x'.repeat(56) });
    expect(reused.status).toBe(404);
    expect(await reused.json()).toMatchObject({ code: 'flow_state_not_found' });
    const unknownProvider = await fetch(`${backend.url}/auth/v1/authorize?provider=myspace`, {
      redirect: 'manual',
    });
    expect(unknownProvider.status).toBe(400);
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
