// Test-only: every read statement of a database, whether run by itself or inside a read lock,
// passes through one function that may note, hold or fail it.
import type { AbstractPowerSyncDatabase, LockContext } from '@powersync/common';
import { vi } from 'vitest';

export type ReadInterceptor = (
  sql: string,
  parameters: unknown[] | undefined,
  run: () => Promise<unknown[]>,
) => Promise<unknown[]>;

/** Routes the reads from now on through `intercept`; `stop` puts the database back. */
export function interceptReads(database: AbstractPowerSyncDatabase, intercept: ReadInterceptor) {
  const through = (reader: Pick<LockContext, 'getAll'>) => (sql: string, parameters?: unknown[]) =>
    intercept(sql, parameters, () => reader.getAll(sql, parameters));
  const ownGetAll = through({ getAll: database.getAll.bind(database) });
  const getAll = vi.spyOn(database, 'getAll').mockImplementation(ownGetAll as never);
  const readLock = database.readLock.bind(database);
  const locked = vi.spyOn(database, 'readLock').mockImplementation((callback) =>
    readLock((context) =>
      callback(
        new Proxy(context, {
          get: (target, key) => {
            if (key === 'getAll') return through(target);
            const value: unknown = Reflect.get(target, key);
            return typeof value === 'function' ? value.bind(target) : value;
          },
        }),
      ),
    ),
  );
  return {
    stop() {
      getAll.mockRestore();
      locked.mockRestore();
    },
  };
}

type Read = [sql: string, parameters: unknown[] | undefined];

/** The statements read from now on, by themselves or several under one read lock. */
export function recordReads(database: AbstractPowerSyncDatabase) {
  const reads: Read[] = [];
  const { stop } = interceptReads(database, (sql, parameters, run) => {
    reads.push([sql, parameters]);
    return run();
  });
  return { reads, stop };
}
