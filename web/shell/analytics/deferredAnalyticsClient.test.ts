import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AnalyticsClient } from './analyticsClient';
import { deferredAnalyticsClient } from './deferredAnalyticsClient';
import { KEPT_CALLS_KEY, KEPT_EVENT_TIME, MOST_STORED_CALLS } from './keptAnalyticsCalls';

/** A real client stand-in that notes every call in one list, in the order it was made. */
function recordingClient() {
  const calls: unknown[][] = [];
  const note =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return undefined;
    };
  const client = {
    capture: note('capture'),
    identify: note('identify'),
    setPersonProperties: note('setPersonProperties'),
    reset: note('reset'),
    captureException: note('captureException'),
  } as unknown as AnalyticsClient;
  return { client, calls };
}

/** A deferred client whose real client starts (or fails) when the test says. */
function startedLater() {
  const real = recordingClient();
  let start!: () => void;
  let fail!: (error: Error) => void;
  const ready = new Promise<AnalyticsClient>((resolve, reject) => {
    start = () => resolve(real.client);
    fail = reject;
  });
  const deferred = deferredAnalyticsClient(() => ready);
  return { deferred, calls: real.calls, start, fail, ready };
}

/** The page's handlers see an uncaught error or rejection as these events. */
function uncaughtError(error: Error) {
  window.dispatchEvent(new ErrorEvent('error', { error, message: error.message }));
}
function unhandledRejection(reason: unknown) {
  const event = new Event('unhandledrejection') as Event & { reason: unknown };
  event.reason = reason;
  window.dispatchEvent(event);
}
const leavePage = () => window.dispatchEvent(new Event('pagehide'));

/**
 * A captured event as the started client gets it: the time it was made among its properties and
 * no options, so the client batches it with the rest rather than sending it by itself.
 */
const captured = (event: string, properties: Record<string, unknown> = {}) => [
  'capture',
  event,
  { ...properties, [KEPT_EVENT_TIME]: expect.any(Number) },
  undefined,
];

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('deferredAnalyticsClient', () => {
  const failure = new Error('list exploded');
  const rejection = new Error('save refused');
  const cases: Array<{
    name: string;
    before: (client: AnalyticsClient) => void;
    calls: unknown[][];
  }> = [
    {
      name: 'a sign-in: identify, person properties and events',
      before: (client) => {
        client.identify('user-1', { email: 'a@example.com' });
        client.setPersonProperties({ name: 'Ann' });
        client.capture('user_signed_in', { method: 'password' });
      },
      calls: [
        ['identify', 'user-1', { email: 'a@example.com' }],
        ['setPersonProperties', { name: 'Ann' }],
        captured('user_signed_in', { method: 'password' }),
      ],
    },
    {
      name: 'a sign-out: its event before the reset',
      before: (client) => {
        client.capture('user_signed_out');
        client.reset();
        client.capture('oauth_sign_in_started', { provider: 'github' });
      },
      calls: [
        captured('user_signed_out'),
        ['reset'],
        captured('oauth_sign_in_started', { provider: 'github' }),
      ],
    },
    {
      name: 'uncaught errors and rejections among the calls, in their places',
      before: (client) => {
        client.capture('chat_opened');
        uncaughtError(failure);
        client.captureException(new Error('caught'), { where: 'import' });
        unhandledRejection(rejection);
        client.capture('chat_cleared');
      },
      calls: [
        captured('chat_opened'),
        ['captureException', failure],
        ['captureException', new Error('caught'), { where: 'import' }],
        ['captureException', rejection],
        captured('chat_cleared'),
      ],
    },
  ];

  it.each(cases)(
    'keeps $name until the client starts, then hands them over in order',
    async (c) => {
      const { deferred, calls, start, ready } = startedLater();
      c.before(deferred);
      expect(calls).toEqual([]);

      start();
      await ready;
      await vi.waitFor(() => expect(calls).toEqual(c.calls));
    },
  );

  it.each(cases)(
    'stores $name when the page leaves first, for the next page to hand over before its own',
    async (c) => {
      const leaving = startedLater();
      c.before(leaving.deferred);
      leavePage();
      expect(localStorage.getItem(KEPT_CALLS_KEY)).not.toBeNull();

      const next = startedLater();
      next.deferred.capture('next_page');
      next.start();
      await next.ready;
      await vi.waitFor(() => expect(next.calls).toEqual([...c.calls, captured('next_page')]));
      expect(localStorage.getItem(KEPT_CALLS_KEY)).toBeNull();
      // The page that left makes none of them itself.
      leaving.start();
      await leaving.ready;
      expect(leaving.calls).toEqual([]);
    },
  );

  it('gives a captured event the time it was made, not the time it was handed over', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2026, 0, 2, 3, 4, 5));
    const { deferred, calls, start, ready } = startedLater();
    deferred.capture('user_signed_out');
    vi.mocked(Date.now).mockReturnValue(Date.UTC(2026, 0, 2, 3, 9, 9));
    start();
    await ready;
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    expect(calls[0]![2]).toEqual({ [KEPT_EVENT_TIME]: Date.UTC(2026, 0, 2, 3, 4, 5) });
  });

  it('sends calls straight through once started, after the kept ones', async () => {
    const { deferred, calls, start, ready } = startedLater();
    deferred.capture('first');
    start();
    await ready;
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    deferred.capture('second');
    leavePage();
    expect(calls).toEqual([captured('first'), ['capture', 'second']]);
    expect(localStorage.getItem(KEPT_CALLS_KEY)).toBeNull();
  });

  it('leaves uncaught errors to the started client: it holds the page handlers then', async () => {
    const { deferred, calls, start, ready } = startedLater();
    deferred.capture('first');
    start();
    await ready;
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    // The test's own handler stands for the started client's (the test runner reports an error
    // event nobody handles).
    const handled = vi.fn();
    window.addEventListener('error', handled);
    uncaughtError(new Error('after the start'));
    unhandledRejection(new Error('after the start'));
    window.removeEventListener('error', handled);
    expect(handled).toHaveBeenCalledTimes(1);
    expect(calls).toEqual([captured('first')]);
  });

  it('keeps the calls for a later page when its client cannot start', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failing = startedLater();
    failing.deferred.capture('kept');
    failing.fail(new Error('script missing'));
    await failing.ready.catch(() => undefined);
    await vi.waitFor(() => expect(logged).toHaveBeenCalled());
    expect(() => failing.deferred.capture('later')).not.toThrow();
    expect(failing.calls).toEqual([]);
    leavePage();

    const next = startedLater();
    next.start();
    await next.ready;
    await vi.waitFor(() => expect(next.calls).toEqual([captured('kept'), captured('later')]));
  });

  it('stores only the newest calls when pages whose client never starts keep adding to them', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const page of [1, 2]) {
      const failing = startedLater();
      for (let i = 0; i < MOST_STORED_CALLS; i += 1) failing.deferred.capture(`page ${page} ${i}`);
      failing.fail(new Error('script missing'));
      await failing.ready.catch(() => undefined);
      leavePage();
    }

    const next = startedLater();
    next.start();
    await next.ready;
    await vi.waitFor(() => expect(next.calls).toHaveLength(MOST_STORED_CALLS));
    expect(next.calls[0]).toEqual(captured('page 2 0'));
    expect(next.calls.at(-1)).toEqual(captured(`page 2 ${MOST_STORED_CALLS - 1}`));
  });

  it.each([
    ['not JSON', '{'],
    ['not a list', '{"method":"capture"}'],
    ['calls of no known method', '[{"method":"alias","args":[],"at":1}]'],
  ])('ignores stored calls that are %s', async (_, stored) => {
    localStorage.setItem(KEPT_CALLS_KEY, stored);
    const { deferred, calls, start, ready } = startedLater();
    deferred.capture('own');
    start();
    await ready;
    await vi.waitFor(() => expect(calls).toEqual([captured('own')]));
  });
});
