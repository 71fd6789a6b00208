import {
  createConsoleLogger,
  LogLevels,
  PowerSyncDatabase,
  SyncStreamConnectionMethod,
  TemporaryStorageOption,
  WASQLiteVFS,
  type SyncOptions,
} from '@powersync/web';
import { appSchema } from './appSchema';

export const DATABASE_FILE_NAME = 'tavrin3.db';

/** The sync client's console logger; the provider turns it to debug level when it mounts. */
export const syncLogger = createConsoleLogger({ minLevel: LogLevels.info });

export function enableSyncDebugLogging(): void {
  syncLogger.minLevel = LogLevels.debug;
}

/** How the sync client connects: a web-socket stream, retried after 5 s, uploads at most once a second. */
export const syncConnectionOptions: SyncOptions = {
  connectionMethod: SyncStreamConnectionMethod.WEB_SOCKET,
  retryDelayMs: 5000,
  crudUploadThrottleMs: 1000,
};

export function createLocalDatabase(): PowerSyncDatabase {
  return new PowerSyncDatabase({
    schema: appSchema,
    database: {
      dbFilename: DATABASE_FILE_NAME,
      // The engine runs in the page; one tab owns its stream.
      useWebWorker: false,
      enableMultiTabs: false,
      vfs: WASQLiteVFS.IDBBatchAtomicVFS,
      temporaryStorage: TemporaryStorageOption.MEMORY,
      cacheSizeKb: 50 * 1024,
    },
    logger: syncLogger,
  });
}
