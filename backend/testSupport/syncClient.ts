// The real sync client (@powersync/node) with the application's schema and an upload path like the
// application's connector, for the sync tests.
import {
  PowerSyncDatabase,
  SyncStreamConnectionMethod,
  type AbstractPowerSyncDatabase,
} from '@powersync/node';
// The application's own schema, so the sync tests read the tables the page reads.
import { appSchema } from '../../web/store/appSchema';
import type { SupabaseClient } from '@supabase/supabase-js';
import { temporaryFolder } from './harness';

export interface SyncClient {
  db: PowerSyncDatabase;
  connect(method?: SyncStreamConnectionMethod): Promise<void>;
  close(): Promise<void>;
  uploads: string[];
}

/** A connector that reads the token from the backend client and uploads like the application does. */
export async function openSyncClient(options: {
  url: string;
  supabase: SupabaseClient;
  folder?: string;
  dbFilename?: string;
  /** Hands the sync client this token instead of the backend client's session token. */
  token?: string;
  /** The sync client's requests go through this (they go out as they are). */
  fetchThrough?: typeof fetch;
}): Promise<SyncClient> {
  const owned = options.folder ? null : temporaryFolder('tavrin-sync-');
  const folder = options.folder ?? owned!.path;
  const db = new PowerSyncDatabase({
    schema: appSchema,
    database: { dbFilename: options.dbFilename ?? 'client.db', dbLocation: folder },
    ...(options.fetchThrough ? { remoteOptions: { customFetch: options.fetchThrough } } : {}),
  });
  await db.init();
  const uploads: string[] = [];
  const connector = {
    async fetchCredentials() {
      if (options.token !== undefined) return { endpoint: options.url, token: options.token };
      const { data } = await options.supabase.auth.getSession();
      if (!data.session) throw new Error('Could not fetch credentials: null');
      return { endpoint: options.url, token: data.session.access_token };
    },
    async uploadData(database: AbstractPowerSyncDatabase) {
      const transaction = await database.getNextCrudTransaction();
      if (!transaction) return;
      for (const entry of transaction.crud) {
        const record: Record<string, unknown> = { ...(entry.opData ?? {}) };
        if (entry.table === 'snippets' && typeof record.tags === 'string')
          record.tags = JSON.parse(record.tags);
        const table = options.supabase.from(entry.table);
        const result =
          entry.op === 'PUT'
            ? await table.upsert({ ...record, id: entry.id })
            : entry.op === 'PATCH'
              ? await table.update(record).eq('id', entry.id)
              : await table.delete().eq('id', entry.id);
        uploads.push(
          `${entry.op} ${entry.table} ${entry.id} ${result.error ? result.error.code : 'ok'}`,
        );
        if (result.error)
          throw Object.assign(new Error(result.error.message), { code: result.error.code });
      }
      await transaction.complete();
    },
  };
  return {
    db,
    uploads,
    connect: (method = SyncStreamConnectionMethod.HTTP) =>
      db.connect(connector, {
        connectionMethod: method,
        retryDelayMs: 300,
        crudUploadThrottleMs: 50,
      }),
    async close() {
      await db.disconnect();
      await db.close();
      owned?.remove();
    },
  };
}
