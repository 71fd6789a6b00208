// A real local database for tests under Node: the same SQLite core and sync layer as the page,
// through the sync library's Node package.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PowerSyncDatabase } from '@powersync/node';
import { appSchema } from '@/store/appSchema';

export interface TestDatabase {
  database: InstanceType<typeof PowerSyncDatabase>;
  close(): Promise<void>;
}

export async function openTestDatabase(
  options: { remoteOptions?: { customFetch?: typeof fetch } } = {},
): Promise<TestDatabase> {
  const directory = mkdtempSync(join(tmpdir(), 'tavrin-db-'));
  const database = new PowerSyncDatabase({
    schema: appSchema,
    database: { dbFilename: 'test.db', dbLocation: directory },
    ...(options.remoteOptions ? { remoteOptions: options.remoteOptions } : {}),
  });
  await database.init();
  return {
    database,
    async close() {
      await database.close();
      rmSync(directory, { recursive: true, force: true });
    },
  };
}
