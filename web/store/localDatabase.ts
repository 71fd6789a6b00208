import {
  createConsoleLogger,
  LogLevels,
  SyncStreamConnectionMethod,
  type PowerSyncDatabase,
  TemporaryStorageOption,
  WASQLiteOpenFactory,
  WASQLiteVFS,
  type SyncOptions,
  type WebSQLOpenOptions,
} from '@powersync/web';
import { appSchema } from './appSchema';
import { ClearingDatabase } from './ClearingDatabase';
import { copyWrittenPagesOnce } from './pageWriteCopy';
import { readPagesAhead } from './pageReadAhead';
import { keptStatements } from './statementReuse';
import { batchStorageRequests } from './storageRequestBatches';
import { keepTextsWhole } from './wholeTexts';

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
// "off" reads every page with a request of its own, as the storage library does (benchmarks only).
const builtReadAhead =
  (import.meta.env.VITE_DATABASE_READ_AHEAD as string | undefined)?.trim() !== 'off';

/**
 * Whether the page keeps its database file locked for the whole page load. In the desktop shell
 * the page is the only one that opens it (one window of one running instance), so the engine takes
 * the lock once rather than taking it and checking the stored file again around every statement
 * (bench/snippet-list.ts: reading an edited snippet back 2-5 ms instead of 7-15 ms, the write a
 * third faster). In a browser other tabs of the site open the same database, and would wait for
 * the first tab to close. Benchmarks in a browser choose with VITE_DATABASE_LOCKING.
 */
export function keepsFileLocked(built: string | undefined, desktopShell: boolean): boolean {
  const setting = built?.trim();
  if (setting === 'exclusive') return true;
  if (setting === 'normal') return false;
  return desktopShell;
}

type PoolConnection = Awaited<ReturnType<WASQLiteOpenFactory['openConnection']>>;

/** Opens the engine's connection and sets the page size before the sync layer creates its tables. */
class LocalDatabaseOpenFactory extends WASQLiteOpenFactory {
  constructor(
    open: WebSQLOpenOptions,
    private readonly pageSize: number,
    private readonly synchronous: 'normal' | null,
    private readonly exclusive: boolean,
  ) {
    super({ open, logger: syncLogger });
  }

  override async openConnection(): Promise<PoolConnection> {
    await copyWrittenPagesOnce();
    await batchStorageRequests();
    if (builtReadAhead) await readPagesAhead();
    const connection = await super.openConnection();
    await connection.writer.writeLock(async (tx) => {
      // The storage refuses a new size for a file that holds pages already.
      const { page_count } = await tx.get<{ page_count: number }>('PRAGMA page_count');
      if (page_count === 0) await tx.execute(`PRAGMA page_size = ${this.pageSize}`);
      if (this.synchronous) await tx.execute(`PRAGMA synchronous = ${this.synchronous}`);
      if (this.exclusive) {
        // With the file locked for good, a journal on file would stay open and the storage could
        // no longer commit a transaction in one atomic batch; in memory it still does, and the
        // storage itself keeps an interrupted commit from showing (it drops the unfinished pages
        // when the file is next opened).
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
  /** The page runs in the desktop shell, where no other page opens the same database. */
  desktopShell?: boolean;
  /** The file opens once this settles (at once when missing); statements meanwhile wait. */
  opensAfter?: Promise<unknown>;
}

export function createLocalDatabase(options: LocalDatabaseOptions = {}): PowerSyncDatabase {
  keepTextsWhole();
  const open: WebSQLOpenOptions = {
    dbFilename: options.dbFilename ?? DATABASE_FILE_NAME,
    // The engine runs in the page; one tab owns its stream.
    useWebWorker: false,
    enableMultiTabs: false,
    vfs: WASQLiteVFS.IDBBatchAtomicVFS,
    temporaryStorage: TemporaryStorageOption.MEMORY,
    cacheSizeKb: options.cacheSizeKb ?? builtCacheKb,
    preparedStatementsCache: keptStatements(),
  };
  return new ClearingDatabase({
    schema: appSchema,
    // The open options still decide how the sync client runs (one tab, no worker); the factory
    // opens the file with them.
    database: open,
    factory: new LocalDatabaseOpenFactory(
      open,
      options.pageSize ?? builtPageSize,
      builtSynchronous,
      keepsFileLocked(
        import.meta.env.VITE_DATABASE_LOCKING as string | undefined,
        options.desktopShell ?? false,
      ),
    ),
    logger: syncLogger,
    opensAfter: options.opensAfter,
  });
}
