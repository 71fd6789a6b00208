import { PowerSyncDatabase, type DisconnectAndClearOptions } from '@powersync/web';

// Temporary triggers the page keeps on the sync layer's row tables (the lists' change feed).
const ROW_TABLE_TRIGGERS =
  "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name LIKE 'ps\\_data%' ESCAPE '\\'";

const quotedIdentifier = (name: string) => `"${name.replaceAll('"', '""')}"`;

/** The page's local database, whose clear is quick and leaves nothing of the data in the file. */
export class ClearingDatabase extends PowerSyncDatabase {
  /**
   * Besides stopping the stream and emptying the synced tables and the queue: a table with a
   * trigger on it is emptied row by row, every row read back through the storage, where without
   * one SQLite frees its pages whole; so the row tables' temporary triggers go first (the change
   * feed finds them missing, makes them again and reads the lists anew). The freed pages would
   * still hold the rows' text: the file is then rebuilt without them, and the storage drops the
   * blocks past its new end.
   */
  override async disconnectAndClear(options?: DisconnectAndClearOptions): Promise<void> {
    await this.disconnect();
    await this.waitForReady();
    await this.writeLock(async (tx) => {
      const triggers = await tx.getAll<{ name: string }>(ROW_TABLE_TRIGGERS);
      for (const { name } of triggers)
        await tx.execute(`DROP TRIGGER IF EXISTS temp.${quotedIdentifier(name)}`);
    });
    await super.disconnectAndClear(options);
    await this.execute('VACUUM');
  }
}
