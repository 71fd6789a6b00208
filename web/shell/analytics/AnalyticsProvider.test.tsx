import { render, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const init = vi.fn();
vi.mock('posthog-js/no-external', () => {
  const client = { init: (...args: unknown[]) => init(...args), capture: vi.fn() };
  init.mockImplementation(() => client);
  return { default: client };
});
vi.mock('posthog-js/dist/exception-autocapture', () => ({}));

const { AnalyticsProvider, useAnalytics } = await import('./AnalyticsProvider');
const { forgetAnalyticsClientForTests } = await import('./analyticsClient');
const { ANALYTICS_EVENTS } = await import('./analyticsEvents');
const { KEPT_EVENT_TIME } = await import('./keptAnalyticsCalls');

beforeEach(() => {
  forgetAnalyticsClientForTests();
  init.mockClear();
});
afterEach(() => forgetAnalyticsClientForTests());

describe('AnalyticsProvider', () => {
  it('stays off without a project key: no client is started and callers get none', () => {
    let seen: unknown = 'unset';
    function Probe() {
      seen = useAnalytics();
      return null;
    }
    render(
      <AnalyticsProvider settings={{ projectKey: '', apiHost: 'http://127.0.0.1:54321/analytics' }}>
        <Probe />
      </AnalyticsProvider>,
    );
    expect(init).not.toHaveBeenCalled();
    expect(seen).toBeNull();
  });

  it('starts one client with exception capture and nothing loaded or switched on remotely', async () => {
    const settings = {
      projectKey: 'phc_0123456789abcdefghijklmnopqrstuvwxyzABCDEFG',
      apiHost: 'http://127.0.0.1:54321/analytics',
    };
    let seen: unknown = null;
    function Probe() {
      seen = useAnalytics();
      return null;
    }
    const first = render(
      <AnalyticsProvider settings={settings}>
        <Probe />
      </AnalyticsProvider>,
    );
    first.unmount();
    render(
      <AnalyticsProvider settings={settings}>
        <Probe />
      </AnalyticsProvider>,
    );

    // The service's script loads on its own after the render.
    await vi.waitFor(() => expect(init).toHaveBeenCalled());
    expect(init).toHaveBeenCalledTimes(1);
    expect(init).toHaveBeenCalledWith(
      settings.projectKey,
      expect.objectContaining({
        api_host: settings.apiHost,
        capture_exceptions: true,
        debug: false,
        disable_external_dependency_loading: true,
        disable_session_recording: true,
        disable_surveys: true,
        opt_in_site_apps: false,
      }),
    );
    expect(seen).toEqual(expect.objectContaining({ capture: expect.any(Function) }));
  });

  it('starts the client only once startsAfter settles, handing it what was captured before', async () => {
    let paint!: () => void;
    const painted = new Promise<void>((resolve) => (paint = resolve));
    let seen: ReturnType<typeof useAnalytics> = null;
    function Probe() {
      seen = useAnalytics();
      return null;
    }
    render(
      <AnalyticsProvider
        settings={{ projectKey: 'phc_key', apiHost: 'http://127.0.0.1:54321/analytics' }}
        startsAfter={painted}
      >
        <Probe />
      </AnalyticsProvider>,
    );
    seen!.capture('user_signed_out');
    // The module's own import settles in a few turns; the client must still wait for the paint.
    await import('./analyticsService');
    await Promise.resolve();
    expect(init).not.toHaveBeenCalled();

    paint();
    await vi.waitFor(() => expect(init).toHaveBeenCalledTimes(1));
    const real = init.mock.results[0]!.value as { capture: ReturnType<typeof vi.fn> };
    await vi.waitFor(() =>
      expect(real.capture).toHaveBeenCalledWith(
        'user_signed_out',
        { [KEPT_EVENT_TIME]: expect.any(Number) },
        undefined,
      ),
    );
  });

  it('useAnalytics outside the provider gives none', () => {
    expect(renderHook(() => useAnalytics()).result.current).toBeNull();
  });
});

describe('ANALYTICS_EVENTS', () => {
  it('names every event in snake case after its key', () => {
    for (const [key, name] of Object.entries(ANALYTICS_EVENTS))
      expect(name).toBe(key.toLowerCase());
    expect(Object.keys(ANALYTICS_EVENTS)).toHaveLength(18);
  });
});
