import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { useEffect, useState, type ReactNode } from 'react';
import { notify } from '@/kit/notify';
import { backendClient } from './backendClient';
import { BackendConnector } from './BackendConnector';
import { enableSyncDebugLogging, syncConnectionOptions } from './localDatabase';
import { BackendConnectorContext, PowerSyncContext } from './powerSyncContext';

interface PowerSyncProviderProps {
  database: AbstractPowerSyncDatabase;
  connector?: BackendConnector;
  children: ReactNode;
}

/** Opens the local database, starts the connector and connects the sync client on every session. */
export function PowerSyncProvider({
  database,
  connector: givenConnector,
  children,
}: PowerSyncProviderProps) {
  const [connector] = useState(() => givenConnector ?? new BackendConnector(backendClient));

  useEffect(() => {
    enableSyncDebugLogging();
    void database.init();
    const removeListener = connector.registerListener({
      initialized: () => {},
      uploadRefused: ({ description }) => notify.error(description),
      sessionStarted: () => {
        void database.connect(connector, syncConnectionOptions).catch((error: unknown) => {
          console.error('Sync connection failed:', error);
        });
      },
    });
    void connector.init();
    return removeListener;
  }, [database, connector]);

  // The database opens beside the first screen; the screens that read it wait (DatabaseReady).
  return (
    <PowerSyncContext.Provider value={database}>
      <BackendConnectorContext.Provider value={connector}>
        {children}
      </BackendConnectorContext.Provider>
    </PowerSyncContext.Provider>
  );
}
