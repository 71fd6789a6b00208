import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { QueryClient } from '@tanstack/react-query';
import type { BackendConnector } from '@/store/BackendConnector';

interface TestHooks {
  queryClient: QueryClient;
  database: AbstractPowerSyncDatabase;
  connector: BackendConnector;
}

declare global {
  var __TAVRIN_TEST_HOOKS__: TestHooks | undefined;
}

/** End-to-end test builds (VITE_E2E_HOOKS=true) hand the page's store to the test driver. */
export function exposeTestHooks(hooks: TestHooks): void {
  if (import.meta.env.VITE_E2E_HOOKS === 'true') globalThis.__TAVRIN_TEST_HOOKS__ = hooks;
}
