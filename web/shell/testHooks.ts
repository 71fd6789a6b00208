import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { QueryClient } from '@tanstack/react-query';

declare global {
  var __TAVRIN_TEST_HOOKS__:
    { queryClient: QueryClient; database: AbstractPowerSyncDatabase } | undefined;
}

/** End-to-end test builds (VITE_E2E_HOOKS=true) hand the page's database to the test driver. */
export function exposeTestHooks(hooks: {
  queryClient: QueryClient;
  database: AbstractPowerSyncDatabase;
}): void {
  if (import.meta.env.VITE_E2E_HOOKS === 'true') globalThis.__TAVRIN_TEST_HOOKS__ = hooks;
}
