import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  backendClient,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';

// Only the clock is faked; timers and sockets run for real.
describe('sign-in time limits', () => {
  let backend: TestBackend;
  beforeEach(async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    backend = await startTestBackend();
  });
  afterEach(async () => {
    await backend.close();
    vi.useRealTimers();
  });

  const later = (seconds: number) => vi.setSystemTime(Date.now() + seconds * 1000);
  const refresh = (token: string) =>
    backend.api('/auth/v1/token?grant_type=refresh_token', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ refresh_token: token }),
    });

  it('treats a rotated refresh token presented again later as theft and ends the session', async () => {
    const seeded = await seedUser(backend, { email: 'ada@example.com' });
    const rotated = await refresh(seeded.session.refresh_token);
    const next = (await rotated.json()) as { refresh_token: string };
    later(11);
    const replay = await refresh(seeded.session.refresh_token);
    expect(replay.status).toBe(400);
    expect(await replay.json()).toMatchObject({ code: 'refresh_token_already_used' });
    expect((await refresh(next.refresh_token)).status).toBe(400);
  });

  it('expires codes after five minutes and mail links after an hour', async () => {
    await seedUser(backend, { email: 'bea@example.com' });
    const client = backendClient(backend.url);
    const { data } = await client.auth.signInWithOAuth({
      provider: 'google',
      options: { redirectTo: `${backend.url}/auth`, skipBrowserRedirect: true },
    });
    const { location } = await backend.controls.oauth('google', {
      url: data.url,
      email: 'bea@example.com',
    });
    later(301);
    const exchanged = await client.auth.exchangeCodeForSession(
      new URL(location).searchParams.get('code')!,
    );
    expect(exchanged.error).toMatchObject({ code: 'flow_state_expired', status: 422 });

    await client.auth.resetPasswordForEmail('bea@example.com', {
      redirectTo: `${backend.url}/auth#type=recovery`,
    });
    const mails = await backend.controls.outbox('bea@example.com');
    later(3601);
    const response = await fetch(mails.at(-1)!.links[0]!, { redirect: 'manual' });
    const landing = new URL(response.headers.get('location')!);
    expect(landing.searchParams.get('error_code')).toBe('otp_expired');
    expect(landing.hash).toBe('#type=recovery');
  });

  it('refuses an access token once its hour is over', async () => {
    const seeded = await seedUser(backend, { email: 'cy@example.com' });
    expect(
      (await backend.api('/auth/v1/user', { token: seeded.session.access_token })).status,
    ).toBe(200);
    later(3601);
    expect(
      (await backend.api('/auth/v1/user', { token: seeded.session.access_token })).status,
    ).toBe(403);
    const rest = await backend.api('/rest/v1/snippets', { token: seeded.session.access_token });
    expect(await rest.json()).toMatchObject({ code: 'PGRST303' });
  });
});
