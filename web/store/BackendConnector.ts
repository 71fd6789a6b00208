import type {
  AbstractPowerSyncDatabase,
  CrudEntry,
  PowerSyncBackendConnector,
  PowerSyncCredentials,
} from '@powersync/common';
import { UpdateType } from '@powersync/common';
import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { backendConfig } from './buildSettings';
import { isFatalUploadError } from './uploadErrors';

export type AuthSession = Session;

export interface BackendConnectorListener {
  initialized?: () => void;
  sessionStarted?: (session: AuthSession) => void;
}

interface BackendError {
  message: string;
  code?: string;
}

type UploadDatabase = Pick<AbstractPowerSyncDatabase, 'getNextCrudTransaction'>;

/**
 * Links the backend client to the sync client: follows the sign-in state, hands out the sync
 * service credentials and uploads queued local changes, one local transaction at a time.
 */
export class BackendConnector implements PowerSyncBackendConnector {
  readonly client: SupabaseClient;
  ready = false;
  currentSession: AuthSession | null = null;
  private readonly powersyncUrl: string;
  private readonly listeners = new Set<BackendConnectorListener>();
  private initializing: Promise<void> | null = null;

  constructor(client: SupabaseClient, powersyncUrl: string = backendConfig.powersyncUrl) {
    this.client = client;
    this.powersyncUrl = powersyncUrl;
  }

  registerListener(listener: BackendConnectorListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private notify<K extends keyof BackendConnectorListener>(
    event: K,
    ...args: Parameters<NonNullable<BackendConnectorListener[K]>>
  ): void {
    for (const listener of [...this.listeners]) {
      const handler = listener[event] as ((...a: typeof args) => void) | undefined;
      handler?.(...args);
    }
  }

  init(): Promise<void> {
    if (this.ready) return Promise.resolve();
    // One subscription for the page's life, however often a mount asks.
    this.initializing ??= this.subscribeAndReadSession();
    return this.initializing;
  }

  private async subscribeAndReadSession(): Promise<void> {
    this.client.auth.onAuthStateChange((event, session) => {
      this.updateSession(session);
      console.log('Auth state changed:', event, session?.user?.email);
      console.log('User id', session?.user?.id);
    });
    const { data } = await this.client.auth.getSession();
    this.updateSession(data.session);
    this.ready = true;
    this.notify('initialized');
  }

  updateSession(session: AuthSession | null): void {
    this.currentSession = session;
    if (session) this.notify('sessionStarted', session);
  }

  async fetchCredentials(): Promise<PowerSyncCredentials> {
    const { data, error } = await this.client.auth.getSession();
    if (!data.session || error) {
      throw new Error(`Could not fetch Supabase credentials: ${String(error)}`);
    }
    console.debug('session expires at', data.session.expires_at);
    return { endpoint: this.powersyncUrl, token: data.session.access_token ?? '' };
  }

  async uploadData(database: UploadDatabase): Promise<void> {
    const transaction = await database.getNextCrudTransaction();
    if (!transaction) return;

    let currentEntry: CrudEntry | undefined;
    try {
      for (const entry of transaction.crud) {
        currentEntry = entry;
        await this.uploadEntry(entry);
      }
      await transaction.complete();
    } catch (error) {
      console.debug(error);
      if (isFatalUploadError(error)) {
        console.error('Data upload error - discarding:', currentEntry, error);
        await transaction.complete();
      } else {
        throw error;
      }
    }
  }

  private async uploadEntry(entry: CrudEntry): Promise<void> {
    const table = this.client.from(entry.table);
    const record: Record<string, unknown> = { ...(entry.opData ?? {}) };
    if (entry.table === 'snippets' && typeof record.tags === 'string') {
      try {
        record.tags = JSON.parse(record.tags);
      } catch {
        // Not JSON: the backend gets the text as it stands.
      }
    }

    let result: { error: BackendError | null };
    switch (entry.op) {
      case UpdateType.PUT:
        result = await table.upsert({ ...record, id: entry.id });
        break;
      case UpdateType.PATCH:
        result = await table.update(record).eq('id', entry.id);
        break;
      case UpdateType.DELETE:
        result = await table.delete().eq('id', entry.id);
        break;
      default:
        throw new Error(`Unknown upload operation: ${String(entry.op)}`);
    }
    if (result.error) {
      console.error(result.error);
      result.error.message = `Could not update Supabase. Received error: ${result.error.message}`;
      throw result.error;
    }
  }
}
