import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  MemoryStorage,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';
import { follow, lastMailTo } from './testSupport/mailLinks';

describe('sign-in service with the real backend client', () => {
  let backend: TestBackend;
  beforeEach(async () => {
    backend = await startTestBackend();
  });
  afterEach(async () => {
    await backend.close();
  });
  const lastMail = (to: string) => lastMailTo(backend, to);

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
});
