import type {
  AbstractPowerSyncDatabase,
  CrudBatch,
  CrudEntry,
  PowerSyncBackendConnector,
  PowerSyncCredentials,
} from '@powersync/common';
import { UpdateType } from '@powersync/common';
import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { backendConfig } from './buildSettings';
import { callOnce } from './callOnce';
import { isFatalUploadError, refusalReason } from './uploadErrors';

export type AuthSession = Session;

/** A change the backend refused for good and the queue dropped. */
export interface UploadRefusal {
  entry: CrudEntry;
  /** One line for the person: what could not be saved and why. */
  description: string;
}

export interface BackendConnectorListener {
  initialized?: () => void;
  sessionStarted?: (session: AuthSession) => void;
  uploadRefused?: (refusal: UploadRefusal) => void;
}

interface BackendError {
  message: string;
  code?: string;
  status?: number;
  reason?: string;
}

type UploadDatabase = Pick<
  AbstractPowerSyncDatabase,
  'getAll' | 'getCrudBatch' | 'getNextCrudTransaction' | 'getOptional' | 'execute'
>;

// Queue entries read at once: hundreds of the import's one-row transactions in one read, where
// each read of its own costs this storage a lock and a round trip.
const UPLOAD_READ_ENTRIES = 500;

/**
 * Bytes of queued changes read at once. Each change of a long fragment queues its whole text (a
 * third of a megabyte for 5,000 lines); reading a hundred of them is one block of the page's only
 * thread of well over a frame, while the person is still typing.
 */
export const UPLOAD_READ_BYTES = 4 * 1024 * 1024;

interface QueuedRead {
  transactions: CrudEntry[][];
  /** The read itself, when it holds exactly the transactions: its completion needs no re-read. */
  batch: CrudBatch | null;
}

/**
 * How many of the queue's first entries make whole transactions within the byte budget (the first
 * transaction always, whatever its size); 0 when the first one goes on past the sizes read.
 */
function entriesWithinBudget(sizes: { tx_id: number | null; bytes: number | null }[]): number {
  const complete = sizes.length <= UPLOAD_READ_ENTRIES;
  const entries = sizes.slice(0, UPLOAD_READ_ENTRIES);
  let bytes = 0;
  let count = 0;
  for (let index = 1; index <= entries.length; index++) {
    bytes += entries[index - 1]!.bytes ?? 0;
    const boundary =
      index < entries.length
        ? entries[index]!.tx_id !== entries[index - 1]!.tx_id
        : complete || sizes[index]!.tx_id !== entries[index - 1]!.tx_id;
    if (!boundary) continue;
    if (count > 0 && bytes > UPLOAD_READ_BYTES) break;
    count = index;
  }
  return count;
}

/** The queue's first transactions read whole, in order; one alone when it is larger than a read. */
async function queuedTransactions(database: UploadDatabase): Promise<QueuedRead> {
  // The sizes come from the rows' headers: the changes themselves are not read for this.
  const sizes = await database.getAll<{ id: number; tx_id: number | null; bytes: number | null }>(
    'SELECT id, tx_id, octet_length(data) AS bytes FROM ps_crud ORDER BY id LIMIT ?',
    [UPLOAD_READ_ENTRIES + 1],
  );
  if (sizes.length === 0) return { transactions: [], batch: null };
  const count = entriesWithinBudget(sizes);
  if (count > 0) {
    const batch = await database.getCrudBatch(count);
    if (!batch) return { transactions: [], batch: null };
    const transactions: CrudEntry[][] = [];
    for (const entry of batch.crud) {
      const last = transactions.at(-1);
      if (last && last[0]!.transactionId === entry.transactionId) last.push(entry);
      else transactions.push([entry]);
    }
    if (batch.crud.at(-1)?.clientId === sizes[count - 1]!.id) return { transactions, batch };
    // The queue changed between the two reads (a sign-out cleared it): the last may go on past
    // what was read.
    if (batch.haveMore) transactions.pop();
    if (transactions.length > 0) return { transactions, batch: null };
  }
  const whole = await database.getNextCrudTransaction();
  return { transactions: whole ? [whole.crud] : [], batch: null };
}

/**
 * Each completed upload is a commit of the local database (tens of milliseconds here), so the
 * transactions sent within this long are taken off the queue together; each still reaches the
 * backend by itself, in order. A page closed before that sends them again, which changes nothing
 * there: every upload is an upsert, an update or a delete by id.
 */
const UPLOAD_COMPLETE_WINDOW_MS = 1000;

// How a row of each table is named to a person: its column, read by a fixed statement.
const ROW_NAMES: Record<string, { column: string; sql: string }> = {
  snippets: { column: 'title', sql: 'SELECT title AS name FROM snippets WHERE id = ?' },
  fragments: { column: 'title', sql: 'SELECT title AS name FROM fragments WHERE id = ?' },
  folders: { column: 'name', sql: 'SELECT name FROM folders WHERE id = ?' },
  tags: { column: 'name', sql: 'SELECT name FROM tags WHERE id = ?' },
};

/**
 * Links the backend client to the sync client: follows the sign-in state, hands out the sync
 * service credentials and uploads queued local changes, one local transaction after another.
 */
export class BackendConnector implements PowerSyncBackendConnector {
  readonly client: SupabaseClient;
  ready = false;
  currentSession: AuthSession | null = null;
  private readonly powersyncUrl: string;
  private readonly listeners = new Set<BackendConnectorListener>();
  private initializing: Promise<void> | null = null;
  private uploadHolds = 0;
  private releaseHeldUploads: (() => void) | null = null;
  private uploadsResumed: Promise<void> = Promise.resolve();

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

  /**
   * Keeps queued changes from being sent until the returned release is called (by every holder).
   * A bulk write holds them: each upload is a request and a commit here, and each uploaded row
   * comes back through the sync stream to be written again, all on the page's one thread while
   * the bulk write waits for it. What was queued is then sent as it stands, in order.
   */
  holdUploads(): () => void {
    if (this.uploadHolds === 0)
      this.uploadsResumed = new Promise((resume) => (this.releaseHeldUploads = resume));
    this.uploadHolds += 1;
    return callOnce(() => {
      this.uploadHolds -= 1;
      if (this.uploadHolds === 0) this.releaseHeldUploads?.();
    });
  }

  async uploadData(database: UploadDatabase): Promise<void> {
    await this.uploadsResumed;
    const { transactions, batch } = await queuedTransactions(database);
    const startedAt = performance.now();
    // The entries of the transactions sent whole so far, and the transaction being sent.
    let sentEntries = 0;
    let current: CrudEntry[] = [];
    let currentEntry: CrudEntry | undefined;
    const entries = transactions.flat();
    const completeFirst = async (count: number) => {
      if (count === 0) return;
      if (batch && count === batch.crud.length) {
        // Everything read was sent: the read's own completion, once the queue is seen to start
        // with it still, without reading the changes again.
        const first = await database.getAll<{ id: number }>(
          'SELECT max(id) AS id FROM (SELECT id FROM ps_crud ORDER BY id LIMIT ?)',
          [count],
        );
        if (first[0]?.id === entries[count - 1]!.clientId) await batch.complete();
        return;
      }
      const sent = await database.getCrudBatch(count);
      // A queue cleared meanwhile (a sign-out) holds nothing of this round to take off.
      if (sent?.crud.at(-1)?.clientId === entries[count - 1]!.clientId) await sent.complete();
    };
    try {
      for (const crud of transactions) {
        current = crud;
        for (const entry of crud) {
          currentEntry = entry;
          await this.uploadEntry(entry);
        }
        sentEntries += crud.length;
        current = [];
        if (performance.now() - startedAt >= UPLOAD_COMPLETE_WINDOW_MS) break;
      }
      await completeFirst(sentEntries);
    } catch (error) {
      console.debug(error);
      if (current.length > 0 && isFatalUploadError(error)) {
        console.error('Data upload error - discarding:', currentEntry, error);
        // Takes the refused transaction off the queue with those sent before it.
        await completeFirst(sentEntries + current.length);
        if (currentEntry) await this.afterRefusal(database, currentEntry, error as BackendError);
      } else {
        // What reached the backend is not sent again; the rest is retried.
        await completeFirst(sentEntries);
        throw error;
      }
    }
  }

  /**
   * Says what was lost, and takes back locally what the refusal leaves without a home: a new
   * snippet the backend never took loses its fragments too (their uploads, queued behind it, are
   * followed by deletes), so none is left on the backend or here without its snippet.
   */
  private async afterRefusal(
    database: UploadDatabase,
    entry: CrudEntry,
    error: BackendError,
  ): Promise<void> {
    try {
      const name = await this.rowName(database, entry);
      const reason = error.reason ?? refusalReason(error.message, error.status, undefined);
      const what = name ? `"${name}"` : `a change to ${entry.table}`;
      this.notify('uploadRefused', { entry, description: `Could not save ${what}: ${reason}` });
      if (entry.table === 'snippets' && entry.op === UpdateType.PUT) {
        await database.execute('DELETE FROM fragments WHERE snippet_id = ?', [entry.id]);
        await database.execute('DELETE FROM snippets WHERE id = ?', [entry.id]);
      }
    } catch (failure) {
      console.error('Could not report the refused upload:', failure);
    }
  }

  private async rowName(database: UploadDatabase, entry: CrudEntry): Promise<string | null> {
    const naming = ROW_NAMES[entry.table];
    if (!naming) return null;
    const given = entry.opData?.[naming.column];
    if (typeof given === 'string' && given) return given;
    const row = await database.getOptional<{ name: unknown }>(naming.sql, [entry.id]);
    return typeof row?.name === 'string' && row.name ? row.name : null;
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

    let result: { error: BackendError | null; status?: number; statusText?: string };
    switch (entry.op) {
      case UpdateType.PUT:
        result = await table.upsert({ ...record, id: entry.id });
        break;
      case UpdateType.PATCH:
        result = await table.update(record).eq('id', entry.id);
        break;
      case UpdateType.DELETE:
        // A snippet goes with its fragments, so that a refused delete of one of them (its queued
        // change dropped) leaves no fragment without its snippet; a refusal here keeps both.
        if (entry.table === 'snippets') {
          result = await this.client.from('fragments').delete().eq('snippet_id', entry.id);
          if (result.error) break;
        }
        result = await table.delete().eq('id', entry.id);
        break;
      default:
        throw new Error(`Unknown upload operation: ${String(entry.op)}`);
    }
    if (result.error) {
      console.error(result.error);
      const reason = refusalReason(result.error.message, result.status, result.statusText);
      // The status travels with the error: a refusal of the request itself is not retried.
      result.error.status = result.status;
      result.error.reason = reason;
      result.error.message = `Could not update Supabase. Received error: ${reason}`;
      throw result.error;
    }
  }
}
