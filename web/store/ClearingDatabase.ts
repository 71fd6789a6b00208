import {
  WebPowerSyncDatabase,
  type DBAdapter,
  type DisconnectAndClearOptions,
  type WebPowerSyncDatabaseOptions,
  type WebSQLOpenOptions,
} from '@powersync/web';
import { ReplaceableDatabaseFile } from './ReplaceableDatabaseFile';
import { removeStoredFile } from './removeStoredFile';

export type ClearingDatabaseOptions = WebPowerSyncDatabaseOptions & {
  /** The file opens once this settles; statements meanwhile wait. At once when missing. */
  opensAfter?: Promise<unknown>;
};

/** The page's local database, whose clear is quick and leaves nothing of the data in storage. */
export class ClearingDatabase extends WebPowerSyncDatabase {
  constructor(options: ClearingDatabaseOptions) {
    super(options);
  }

  protected override openDBAdapter(): DBAdapter {
    const options = this.options as ClearingDatabaseOptions;
    const name = 'database' in options ? (options.database as WebSQLOpenOptions).dbFilename : '';
    const { opensAfter } = options;
    return new ReplaceableDatabaseFile(
      () => super.openDBAdapter(),
      opensAfter && name ? { name, opensAfter } : undefined,
    );
  }

  private get file(): ReplaceableDatabaseFile {
    return this.database as ReplaceableDatabaseFile;
  }

  override async _initialize(): Promise<void> {
    await this.file.init();
    await super._initialize();
  }

  /**
   * Stops the stream and starts again on an empty file: the stored file is removed whole and
   * made anew, rather than its rows deleted. Deleting reads every page of the file back through
   * the storage to free it (half a minute for a large library), and the freed pages would still
   * hold the rows' text. Resolves once the file is gone; statements meanwhile wait for the new
   * one, which gets a new client id, as a new device would. A soft clear, which keeps the
   * downloaded data, goes the library's way.
   */
  override async disconnectAndClear(options?: DisconnectAndClearOptions): Promise<void> {
    if (options?.soft || options?.clearLocal === false) return super.disconnectAndClear(options);
    await this.disconnect();
    await this.waitForReady();
    const schema = JSON.stringify(this.schema.toJSON());
    await this.file.replace(
      () => removeStoredFile(this.file.name),
      async (fresh) => {
        await fresh.writeTransaction((tx) =>
          tx.execute('SELECT powersync_replace_schema(?)', [schema]),
        );
        await fresh.execute('PRAGMA RECURSIVE_TRIGGERS=TRUE');
      },
    );
    // The sync layer's storage keeps the old file's client id.
    await this.bucketStorageAdapter.dispose();
    this.bucketStorageAdapter = this.generateBucketStorageAdapter();
    void this.announceNewFile();
  }

  /** Once the new file is open: its sync status, and word to the lists that the tables are new. */
  private async announceNewFile(): Promise<void> {
    try {
      await this.resolveOfflineSyncStatus();
      this.iterateListeners((listener) => listener.schemaChanged?.(this.schema));
    } catch (error) {
      console.error('Could not read the new database file:', error);
    }
  }
}
