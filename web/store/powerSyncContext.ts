import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { createContext, useContext } from 'react';
import type { BackendConnector } from './BackendConnector';

export const PowerSyncContext = createContext<AbstractPowerSyncDatabase | null>(null);
export const BackendConnectorContext = createContext<BackendConnector | null>(null);

/** The page's local database. */
export function usePowerSync(): AbstractPowerSyncDatabase {
  const database = useContext(PowerSyncContext);
  if (!database) throw new Error('usePowerSync must be used within a PowerSyncProvider');
  return database;
}

/** The connector, or null outside the provider (row creation then reports "User ID not available"). */
export function useBackendConnector(): BackendConnector | null {
  return useContext(BackendConnectorContext);
}
