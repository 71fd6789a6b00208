import {
  createConsoleLogger,
  LogLevels,
  PowerSyncDatabase,
  SyncStreamConnectionMethod,
  TemporaryStorageOption,
  WASQLiteOpenFactory,
  WASQLiteVFS,
  type SyncOptions,
  type WebSQLOpenOptions,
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

/**
 * Page size of a new database file. Rows come back through IndexedDB one page at a time, so
 * larger pages read a big library several times faster (bench/snippet-list.ts). SQLite fixes the
 * size when the first table is written; a file that already has tables keeps the size it has.
 */
export const NEW_DATABASE_PAGE_SIZE = 16384;

/** Page cache of the engine, in KiB; it fills only as pages are read. */
export const PAGE_CACHE_KB = 50 * 1024;

/**
 * A positive whole number from a build setting, else the fallback. The benchmarks build the app
 * with other storage costs through these (VITE_DATABASE_PAGE_SIZE, VITE_DATABASE_CACHE_KB).
 */
export function storageSetting(value: string | undefined, fallback: number): number {
  const parsed = Number(value?.trim());
  return Number.isInteger(parsed) && parsed > 0 ? parsed : fallback;
}

const builtPageSize = storageSetting(
  import.meta.env.VITE_DATABASE_PAGE_SIZE as string | undefined,
  NEW_DATABASE_PAGE_SIZE,
);
const builtCacheKb = storageSetting(
  import.meta.env.VITE_DATABASE_CACHE_KB as string | undefined,
  PAGE_CACHE_KB,
);
// "normal" lets a commit return before IndexedDB has flushed it to disk (benchmarks only).
const builtSynchronous =
  (import.meta.env.VITE_DATABASE_SYNCHRONOUS as string | undefined)?.trim() === 'normal'
    ? 'normal'
    : null;

// "exclusive" (benchmarks only): the connection keeps the file locked between statements instead
// of taking the lock and checking the file again for each one, and keeps its rollback journal in
// memory, the one journal with which the storage still commits each transaction in one batch.
const builtExclusiveLocking =
  (import.meta.env.VITE_DATABASE_LOCKING as string | undefined)?.trim() === 'exclusive';

type PoolConnection = Awaited<ReturnType<WASQLiteOpenFactory['openConnection']>>;

/** Opens the engine's connection and sets the page size before the sync layer creates its tables. */
class LocalDatabaseOpenFactory extends WASQLiteOpenFactory {
  constructor(
    open: WebSQLOpenOptions,
    private readonly pageSize: number,
    private readonly synchronous: 'normal' | null,
  ) {
    super({ open, logger: syncLogger });
  }

  override async openConnection(): Promise<PoolConnection> {
    const connection = await super.openConnection();
    await connection.writer.writeLock(async (tx) => {
      // The storage refuses a new size for a file that holds pages already.
      const { page_count } = await tx.get<{ page_count: number }>('PRAGMA page_count');
      if (page_count === 0) await tx.execute(`PRAGMA page_size = ${this.pageSize}`);
      if (this.synchronous) await tx.execute(`PRAGMA synchronous = ${this.synchronous}`);
      if (builtExclusiveLocking) {
        await tx.execute('PRAGMA journal_mode = MEMORY');
        await tx.execute('PRAGMA locking_mode = EXCLUSIVE');
      }
    });
    return connection;
  }
}

export interface LocalDatabaseOptions {
  /** Benchmarks compare layouts side by side in separate files. */
  dbFilename?: string;
  pageSize?: number;
  cacheSizeKb?: number;
}

export function createLocalDatabase(options: LocalDatabaseOptions = {}): PowerSyncDatabase {
  const open: WebSQLOpenOptions = {
    dbFilename: options.dbFilename ?? DATABASE_FILE_NAME,
    // The engine runs in the page; one tab owns its stream.
    useWebWorker: false,
    enableMultiTabs: false,
    vfs: WASQLiteVFS.IDBBatchAtomicVFS,
    temporaryStorage: TemporaryStorageOption.MEMORY,
    cacheSizeKb: options.cacheSizeKb ?? builtCacheKb,
  };
  return new PowerSyncDatabase({
    schema: appSchema,
    // The open options still decide how the sync client runs (one tab, no worker); the factory
    // opens the file with them.
    database: open,
    factory: new LocalDatabaseOpenFactory(
      open,
      options.pageSize ?? builtPageSize,
      builtSynchronous,
    ),
    logger: syncLogger,
  });
}
