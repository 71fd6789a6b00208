import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { Suspense, use, useEffect, useState, type ReactNode } from 'react';
import { notify } from '@/kit/notify';
import { backendClient } from './backendClient';
import { BackendConnector } from './BackendConnector';
import { FullScreenSpinner } from './FullScreenSpinner';
import { perDatabase } from './perDatabase';
import { enableSyncDebugLogging, syncConnectionOptions } from './localDatabase';
import { BackendConnectorContext, PowerSyncContext } from './powerSyncContext';

interface PowerSyncProviderProps {
  database: AbstractPowerSyncDatabase;
  connector?: BackendConnector;
  children: ReactNode;
}

const whenReady = perDatabase((database) =>
  database.waitForReady().then(
    () => void performance.mark('tavrin:database-ready'),
    (error: unknown) => {
      // Screens still render; their queries report the failure.
      console.error('Failed to open the local database:', error);
    },
  ),
);

function WhenDatabaseReady({
  database,
  children,
}: {
  database: AbstractPowerSyncDatabase;
  children: ReactNode;
}) {
  use(whenReady(database));
  return children;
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

  return (
    <Suspense fallback={<FullScreenSpinner />}>
      <PowerSyncContext.Provider value={database}>
        <BackendConnectorContext.Provider value={connector}>
          <WhenDatabaseReady database={database}>{children}</WhenDatabaseReady>
        </BackendConnectorContext.Provider>
      </PowerSyncContext.Provider>
    </Suspense>
  );
}
