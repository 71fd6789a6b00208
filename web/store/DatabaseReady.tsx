import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { Suspense, use, type ReactNode } from 'react';
import { FullScreenSpinner } from './FullScreenSpinner';
import { perDatabase } from './perDatabase';
import { usePowerSync } from './powerSyncContext';

const whenReady = perDatabase((database) =>
  database.waitForReady().then(
    () => void performance.mark('tavrin:database-ready'),
    (error: unknown) => {
      // Screens still render; their queries report the failure.
      console.error('Failed to open the local database:', error);
    },
  ),
);

function WhenReady({
  database,
  children,
}: {
  database: AbstractPowerSyncDatabase;
  children: ReactNode;
}) {
  use(whenReady(database));
  return children;
}

/**
 * Shows the full-screen spinner until the local database is open, then its children: only the
 * screens that read the library wait for it, so the sign-in screen shows while it opens.
 */
export function DatabaseReady({ children }: { children: ReactNode }) {
  return (
    <Suspense fallback={<FullScreenSpinner />}>
      <WhenReady database={usePowerSync()}>{children}</WhenReady>
    </Suspense>
  );
}
