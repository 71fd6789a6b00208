import type { AbstractPowerSyncDatabase } from '@powersync/common';

/** Wraps `make` so each local database gets one value, made on first use and handed back after. */
export function perDatabase<T>(
  make: (database: AbstractPowerSyncDatabase) => T,
): (database: AbstractPowerSyncDatabase) => T {
  const made = new WeakMap<AbstractPowerSyncDatabase, T>();
  return (database) => {
    if (!made.has(database)) made.set(database, make(database));
    return made.get(database)!;
  };
}
