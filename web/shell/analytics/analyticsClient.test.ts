import { describe, expect, it, vi } from 'vitest';

// The client keeps the page's fetch from when it loads, so the recording fetch goes in first.
const sent: Array<{ url: string; body: string }> = [];
vi.stubGlobal(
  'fetch',
  vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push({ url: String(input), body: typeof init?.body === 'string' ? init.body : '' });
    return new Response('{}', { status: 200, headers: { 'content-type': 'application/json' } });
  }),
);
const { analyticsClientFor } = await import('./analyticsClient');
const { KEPT_EVENT_TIME, makeKeptCall } = await import('./keptAnalyticsCalls');

interface SentBatch {
  batch: Array<{ event: string; timestamp: string; properties: Record<string, unknown> }>;
}

describe('the real analytics client', () => {
  it('adds no script to the page and sends its events only to the configured endpoint', async () => {
    const scriptsBefore = document.querySelectorAll('script').length;
    const client = analyticsClientFor({
      projectKey: 'phc_0123456789abcdefghijklmnopqrstuvwxyzABCDEFG',
      apiHost: 'http://127.0.0.1:54321/analytics',
    });
    expect(client).not.toBeNull();
    client?.capture('user_signed_out');

    await vi.waitFor(
      () =>
        expect(
          sent.some(({ url }) => url.includes('/analytics/e') || url.includes('/analytics/i/')),
        ).toBe(true),
      {
        timeout: 10_000,
      },
    );
    expect(sent.length).toBeGreaterThan(0);
    expect(sent.every(({ url }) => url.startsWith('http://127.0.0.1:54321/analytics'))).toBe(true);
    expect(document.querySelectorAll('script').length).toBe(scriptsBefore);
  });

  it('captures uncaught exceptions with the bundled exception hooks', async () => {
    const client = analyticsClientFor({
      projectKey: 'unused: the first client stays',
      apiHost: 'unused',
    });
    expect(client).not.toBeNull();
    await vi.waitFor(() => expect(typeof window.onerror).toBe('function'), { timeout: 5000 });
    const before = sent.length;
    window.onerror?.(
      'Uncaught Error: snippet list exploded',
      'app.js',
      1,
      1,
      new Error('snippet list exploded'),
    );
    await vi.waitFor(
      () =>
        expect(
          sent
            .slice(before)
            .some(({ url, body }) => url.includes('/analytics/') && /exception/.test(body + url)),
        ).toBe(true),
      { timeout: 10_000 },
    );
  });

  it('batches a kept event with the rest, sent with the time it was made and nothing of ours', async () => {
    const client = analyticsClientFor({
      projectKey: 'unused: the first client stays',
      apiHost: '',
    })!;
    const madeAt = Date.UTC(2026, 0, 2, 3, 4, 5);
    makeKeptCall(client, { method: 'capture', args: ['kept_event', { a: 1 }], at: madeAt });
    client.capture('made_after_it');
    const batchWith = () =>
      sent
        .filter(({ url, body }) => url.includes('/analytics/e/') && body.startsWith('{'))
        .map(({ body }) => (JSON.parse(body) as SentBatch).batch)
        .find((batch) => batch.some(({ event }) => event === 'kept_event'));
    await vi.waitFor(() => expect(batchWith()).toBeDefined(), { timeout: 10_000 });
    // In one request with the next event: a request of its own would leave at once, and be lost
    // should the page leave right after, where the batch is sent as the page leaves.
    const batch = batchWith()!;
    expect(batch.map(({ event }) => event)).toEqual(['kept_event', 'made_after_it']);
    expect(new Date(batch[0]!.timestamp).getTime()).toBe(madeAt);
    expect(batch[0]!.properties).toMatchObject({ a: 1 });
    expect(batch[0]!.properties).not.toHaveProperty(KEPT_EVENT_TIME);
  });
});
