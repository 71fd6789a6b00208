import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { QueryClient } from '@tanstack/react-query';
import { getDefaultStore } from 'jotai';
import { openSettingsAtom, type SettingsTab } from '@/data/atoms';
import type { BackendConnector } from '@/store/BackendConnector';

interface TestHooks {
  queryClient: QueryClient;
  database: AbstractPowerSyncDatabase;
  connector: BackendConnector;
}

interface ExposedTestHooks extends TestHooks {
  /** Opens the settings dialog on a tab, as the sidebar's entry does. */
  openSettings(tab?: SettingsTab): void;
}

declare global {
  var __TAVRIN_TEST_HOOKS__: ExposedTestHooks | undefined;
}

/** End-to-end test builds (VITE_E2E_HOOKS=true) hand the page's store to the test driver. */
export function exposeTestHooks(hooks: TestHooks): void {
  if (import.meta.env.VITE_E2E_HOOKS !== 'true') return;
  globalThis.__TAVRIN_TEST_HOOKS__ = {
    ...hooks,
    openSettings: (tab) => getDefaultStore().set(openSettingsAtom, tab),
  };
}
