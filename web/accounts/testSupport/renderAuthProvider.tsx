import { act, render } from '@testing-library/react';
import { MemoryRouter, useLocation } from 'react-router';
import { vi } from 'vitest';
import type { AnalyticsClient } from '@/shell/analytics/analyticsClient';
import { AnalyticsContext } from '@/shell/analytics/analyticsContext';
import { PowerSyncContext } from '@/store/powerSyncContext';
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { AuthProvider } from '../AuthProvider';
import { useAuth, type AuthContextValue } from '../authContext';
import type { AuthSettings } from '../authSettings';
import { asAuthBackend, fakeAuthBackend, type FakeAuthBackend } from './fakeAuthBackend';

export function fakeAnalytics() {
  return { capture: vi.fn(), identify: vi.fn(), setPersonProperties: vi.fn(), reset: vi.fn() };
}

export interface RenderedAuth {
  backend: FakeAuthBackend;
  analytics: ReturnType<typeof fakeAnalytics>;
  database: { disconnectAndClear: ReturnType<typeof vi.fn> };
  /** The latest `useAuth` value. */
  current: () => AuthContextValue;
  path: () => string;
}

/** AuthProvider over a fake backend, analytics client and local database, at `path`. */
export async function renderAuthProvider(
  options: {
    backend?: FakeAuthBackend;
    settings?: AuthSettings;
    path?: string;
  } = {},
): Promise<RenderedAuth> {
  const backend = options.backend ?? fakeAuthBackend();
  const analytics = fakeAnalytics();
  const database = { disconnectAndClear: vi.fn(async () => {}) };
  let latest: AuthContextValue | null = null;
  let where = '';
  function Probe() {
    latest = useAuth();
    const location = useLocation();
    where = `${location.pathname}${location.search}${location.hash}`;
    return null;
  }
  await act(async () => {
    render(
      <AnalyticsContext.Provider value={analytics as unknown as AnalyticsClient}>
        <MemoryRouter initialEntries={[options.path ?? '/app']}>
          <PowerSyncContext.Provider value={database as unknown as AbstractPowerSyncDatabase}>
            <AuthProvider
              auth={asAuthBackend(backend)}
              settings={
                options.settings ?? { webAppOrigin: 'https://app.example', isDevelopment: false }
              }
            >
              <Probe />
            </AuthProvider>
          </PowerSyncContext.Provider>
        </MemoryRouter>
      </AnalyticsContext.Provider>,
    );
  });
  return {
    backend,
    analytics,
    database,
    current: () => latest!,
    path: () => where,
  };
}
