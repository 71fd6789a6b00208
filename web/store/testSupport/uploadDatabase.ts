// Shared set-up of the upload tests: a local database whose queue the connector uploads.
import { vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';

/** A fresh local database, with the connector's failure and debug lines kept off the console. */
export async function openUploadDatabase(): Promise<TestDatabase> {
  const db = await openTestDatabase();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'debug').mockImplementation(() => {});
  return db;
}

export async function queueLength(db: TestDatabase) {
  return (await db.database.get<{ n: number }>('SELECT count(*) AS n FROM ps_crud')).n;
}
