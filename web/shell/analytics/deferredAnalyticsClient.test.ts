import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AnalyticsClient } from './analyticsClient';
import { deferredAnalyticsClient } from './deferredAnalyticsClient';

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
        ['capture', 'user_signed_in', { method: 'password' }],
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
        ['capture', 'user_signed_out'],
        ['reset'],
        ['capture', 'oauth_sign_in_started', { provider: 'github' }],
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
        ['capture', 'chat_opened'],
        ['captureException', failure],
        ['captureException', new Error('caught'), { where: 'import' }],
        ['captureException', rejection],
        ['capture', 'chat_cleared'],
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

  it('sends calls straight through once started, after the kept ones', async () => {
    const { deferred, calls, start, ready } = startedLater();
    deferred.capture('first');
    start();
    await ready;
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    deferred.capture('second');
    expect(calls).toEqual([
      ['capture', 'first'],
      ['capture', 'second'],
    ]);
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
    expect(calls).toEqual([['capture', 'first']]);
  });

  it('stays usable and quiet when the client cannot start', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { deferred, calls, fail, ready } = startedLater();
    deferred.capture('kept');
    fail(new Error('script missing'));
    await ready.catch(() => undefined);
    await vi.waitFor(() => expect(logged).toHaveBeenCalled());
    expect(() => deferred.capture('later')).not.toThrow();
    expect(calls).toEqual([]);
  });
});
