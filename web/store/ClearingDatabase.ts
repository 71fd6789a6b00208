import {
  WebPowerSyncDatabase,
  type DBAdapter,
  type DisconnectAndClearOptions,
} from '@powersync/web';
import { ReplaceableDatabaseFile } from './ReplaceableDatabaseFile';
import { removeStoredFile } from './removeStoredFile';

/** The page's local database, whose clear is quick and leaves nothing of the data in storage. */
export class ClearingDatabase extends WebPowerSyncDatabase {
  protected override openDBAdapter(): DBAdapter {
    return new ReplaceableDatabaseFile(() => super.openDBAdapter());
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
   * hold the rows' text. The new file gets a new client id, as a new device would. A soft clear,
   * which keeps the downloaded data, goes the library's way.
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
    // Tells the lists and the change feed that the tables are new.
    await this.updateSchema(this.schema);
    await this.resolveOfflineSyncStatus();
  }
}
