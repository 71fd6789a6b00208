// Which snippets changed since a cached list was read, so a list can re-read only those.
//
// Temporary triggers on the sync layer's row tables append a numbered row to an in-memory log for
// every snippet whose row or fragments were written and every tag that was, by a local write or by
// the sync stream alike (both land in those tables). The log and triggers live in the connection's
// temporary schema, never in the stored file, and are created again whenever they are found
// missing. A drain reads the log past the last number it saw and moves the snippet ids into an
// in-memory list of numbered batches; a cached list remembers the batch number it was read at and
// on its next fetch re-reads only the snippets named since then. A drain only reads (rows already
// read are pruned now and then); it takes the write lock all the same, because temporary tables
// belong to the writing connection where an engine has several.
import type { AbstractPowerSyncDatabase, LockContext } from '@powersync/common';
import type { Query, QueryClient } from '@tanstack/react-query';
import { callOnce } from '@/store/callOnce';
import { perDatabase } from '@/store/perDatabase';
import { LIVE_QUERY_THROTTLE_MS } from '@/store/useLiveQuery';
import { tagIdArray } from './snippetStatement';

/**
 * Above this many snippets changed at once (a sync checkpoint applying thousands of rows) the
 * lists are read whole. Measured at 10,000 snippets (bench/snippet-list.ts --only=threshold):
 * reading 1,000 by id cost 1-5 % of one full read, 2,500 cost 35 %, 5,000 cost 67 %.
 */
export const FULL_READ_ABOVE = 1000;

/**
 * A list that fell behind by many smaller changes (an import writing a few hundred snippets
 * between two of its refreshes) still catches up by id up to this many snippets: the reads by
 * id go in slices that let the page run between them, where a whole read of a large library
 * holds the page for a second or more, and up to here they cost less than one whole read.
 */
export const CATCH_UP_ABOVE = 5 * FULL_READ_ABOVE;

/** Marks the query-cache entries whose fetch is a snippet statement kept current by the feed. */
export const SNIPPET_QUERY_META = { snippetStatement: true } as const;

/**
 * While writes follow one another (an import, a sync checkpoint's rows) the lists refresh at most
 * this often: each refresh takes the lock the writer waits for, re-reads, merges and renders.
 * A change after a quiet spell still shows within the live queries' own delay.
 */
const BUSY_REFRESH_MS = 250;

/**
 * The same while a bulk write asks for it (an import): each refresh also redraws every list
 * behind it, and the rows still show within a second of being written.
 */
const SLOWED_REFRESH_MS = 1000;

const CHANGE_LOG = 'tavrin_snippet_changes';
// Log rows already read are deleted once this many have piled up.
const PRUNE_AFTER_ROWS = 2000;

const fragmentSnippetId = (row: 'NEW' | 'OLD') =>
  `CAST(json_extract(${row}.data, '$.snippet_id') AS TEXT)`;

// A trigger body may not name a schema; the temporary table is found first anyway. An update
// names the same snippet twice as a rule: the UNION logs it once.
const logSnippets = (...ids: string[]) =>
  `INSERT INTO ${CHANGE_LOG}(snippet_id) ${ids.map((id) => `SELECT ${id} WHERE ${id} IS NOT NULL`).join(' UNION ')};`;
const logTags = (...ids: string[]) =>
  `INSERT INTO ${CHANGE_LOG}(tag_id) ${ids.map((id) => `SELECT ${id}`).join(' UNION ')};`;

const TRIGGERS: [name: string, event: string, table: string, body: string][] = [
  ['tavrin_track_snippet_insert', 'INSERT', 'ps_data__snippets', logSnippets('NEW.id')],
  ['tavrin_track_snippet_update', 'UPDATE', 'ps_data__snippets', logSnippets('OLD.id', 'NEW.id')],
  ['tavrin_track_snippet_delete', 'DELETE', 'ps_data__snippets', logSnippets('OLD.id')],
  [
    'tavrin_track_fragment_insert',
    'INSERT',
    'ps_data__fragments',
    logSnippets(fragmentSnippetId('NEW')),
  ],
  [
    'tavrin_track_fragment_update',
    'UPDATE',
    'ps_data__fragments',
    logSnippets(fragmentSnippetId('OLD'), fragmentSnippetId('NEW')),
  ],
  [
    'tavrin_track_fragment_delete',
    'DELETE',
    'ps_data__fragments',
    logSnippets(fragmentSnippetId('OLD')),
  ],
  // A renamed, recoloured, new or removed tag changes every snippet whose id array names it;
  // those are looked up when the log is read.
  ['tavrin_track_tag_insert', 'INSERT', 'ps_data__tags', logTags('NEW.id')],
  ['tavrin_track_tag_update', 'UPDATE', 'ps_data__tags', logTags('OLD.id', 'NEW.id')],
  ['tavrin_track_tag_delete', 'DELETE', 'ps_data__tags', logTags('OLD.id')],
];

const SETUP_STATEMENTS = [
  // AUTOINCREMENT: numbers are never reused, also after the rows read so far were pruned.
  `CREATE TEMP TABLE IF NOT EXISTS ${CHANGE_LOG}(seq INTEGER PRIMARY KEY AUTOINCREMENT, snippet_id TEXT, tag_id TEXT)`,
  ...TRIGGERS.map(
    ([name, event, table, body]) =>
      `CREATE TEMP TRIGGER IF NOT EXISTS ${name} AFTER ${event} ON ${table} FOR EACH ROW BEGIN ${body} END`,
  ),
];

const TRIGGER_NAMES = TRIGGERS.map(([name]) => name);
// The newest number handed out; kept by SQLite also when the rows are pruned.
const LOG_LAST = `(SELECT seq FROM temp.sqlite_sequence WHERE name = '${CHANGE_LOG}')`;
// The triggers still in place, and whether the log's numbering is. A new connection (the file
// replaced at sign-out) has neither, and a statement naming the missing numbering would fail to
// prepare at all, so the newest number is read only once it is known to be there.
const LOG_HEAD = `SELECT (SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN (${TRIGGER_NAMES.map(() => '?').join(', ')})) AS triggers, EXISTS (SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = 'sqlite_sequence') AS numbered`;

// What was logged after one number up to another. Only the temporary schema is read, which
// costs the stored file nothing; the snippets are looked at only when a tag was logged.
const LOGGED_ROWS = `SELECT snippet_id, tag_id FROM ${CHANGE_LOG} WHERE seq > ? AND seq <= ?`;
// The snippets whose id array holds one of the tags a JSON array names. The cast gives the ids
// text affinity, so an array entry 7 is taken for the tag "7" as well: a snippet re-read for
// nothing is harmless, one missed is not.
const SNIPPETS_CARRYING_TAGS = `SELECT s.id FROM snippets s WHERE EXISTS (SELECT 1 FROM json_each(${tagIdArray('s.tags')}) AS tag_id WHERE tag_id.value IN (SELECT CAST(value AS TEXT) FROM json_each(?)))`;

/** The snippets changed since a given batch, or "all" when only a full read is right. */
export type SnippetChanges = ReadonlySet<string> | 'all';

interface Batch {
  version: number;
  /** null: everything may have changed. */
  ids: string[] | null;
}

type TrackedQuery = Query<unknown, Error, unknown, readonly unknown[]>;

const isSnippetQuery = (query: TrackedQuery) =>
  (query.meta as { snippetStatement?: boolean } | undefined)?.snippetStatement === true;

export class SnippetChangeFeed {
  private version = 0;
  private log: Batch[] = [];
  private logSize = 0;
  // Reads older than this batch can no longer learn what changed since: they read everything.
  private floor = 0;
  private ready: Promise<void> | null = null;
  private drainChain: Promise<unknown> = Promise.resolve();
  private waitingDrain: Promise<void> | null = null;
  // The log's numbers read so far, and pruned so far.
  private logRead = 0;
  private logPruned = 0;
  private readonly clients = new Map<QueryClient, number>();
  private readonly readAt = new WeakMap<object, number>();
  private stopListening: (() => void) | null = null;
  private slowedBy = 0;

  // Other tabs of the profile open the same stored file through connections of their own, whose
  // triggers never see this tab's writes (nor the sync stream's, which one tab applies for all):
  // each tab tells the others which snippets it logged, and re-reads those they tell it of.
  private readonly otherTabs: BroadcastChannel | null;

  constructor(private readonly database: AbstractPowerSyncDatabase) {
    this.otherTabs =
      typeof BroadcastChannel === 'undefined'
        ? null
        : new BroadcastChannel(`tavrin-snippet-changes:${database.database.name}`);
    if (this.otherTabs) {
      // A channel keeps no process alive (tests run in one).
      (this.otherTabs as { unref?: () => void }).unref?.();
      this.otherTabs.onmessage = (event: MessageEvent<unknown>) =>
        this.heardFromOtherTab(event.data);
    }
  }

  private heardFromOtherTab(message: unknown): void {
    const ids = (message as { ids?: unknown } | null)?.ids;
    const known = Array.isArray(ids) && ids.every((id) => typeof id === 'string');
    this.push(known ? (ids as string[]) : null);
    this.reconcile(true);
  }

  private tellOtherTabs(ids: string[] | null): void {
    try {
      this.otherTabs?.postMessage({ ids });
    } catch (error) {
      console.warn('Failed to tell the other tabs of changed snippets:', error);
    }
  }

  /** The feed's triggers are in place; every read of a tracked list waits for this. */
  whenReady(): Promise<void> {
    this.ready ??= (async () => {
      await this.database.waitForReady();
      const remade = await this.database.writeLock((tx) => this.setUp(tx, false));
      if (remade) this.push(null);
    })().catch((error: unknown) => {
      this.ready = null;
      throw error;
    });
    return this.ready;
  }

  /** The batch a cached result was read at (undefined for results the feed did not stamp). */
  versionOf(data: unknown): number | undefined {
    return typeof data === 'object' && data !== null ? this.readAt.get(data) : undefined;
  }

  stamp(data: object, version: number): void {
    this.readAt.set(data, version);
  }

  /** Drains what the triggers recorded, then says what changed after batch `since`. */
  async changesSince(
    since: number | undefined,
  ): Promise<{ version: number; changes: SnippetChanges }> {
    await this.whenReady();
    await this.drain();
    const version = this.version;
    if (since === undefined || since < this.floor) return { version, changes: 'all' };
    const changed = new Set<string>();
    for (const batch of this.log) {
      if (batch.version <= since) continue;
      if (!batch.ids) return { version, changes: 'all' };
      for (const id of batch.ids) changed.add(id);
      if (changed.size > CATCH_UP_ABOVE) return { version, changes: 'all' };
    }
    return { version, changes: changed };
  }

  /** Starts keeping the query client's snippet queries current; returns the way to stop. */
  subscribe(queryClient: QueryClient): () => void {
    this.clients.set(queryClient, (this.clients.get(queryClient) ?? 0) + 1);
    if (!this.stopListening) {
      this.listen();
      // Nothing listened while no list was mounted: cached lists may be behind what happened.
      this.drain().then(
        () => this.reconcile(),
        () => {},
      );
    }
    return () => {
      const count = (this.clients.get(queryClient) ?? 1) - 1;
      if (count > 0) this.clients.set(queryClient, count);
      else this.clients.delete(queryClient);
      if (this.clients.size === 0) {
        this.stopListening?.();
        this.stopListening = null;
      }
    };
  }

  /** Whether a bulk write (an import) has asked for slower refreshes and not released them yet. */
  get slowed(): boolean {
    return this.slowedBy > 0;
  }

  /** Writes that follow one another refresh the lists less often until the release is called. */
  slowRefresh(): () => void {
    this.slowedBy += 1;
    return callOnce(() => (this.slowedBy -= 1));
  }

  private listen(): void {
    let pending: ReturnType<typeof setTimeout> | null = null;
    let lastDrainAt = -Infinity;
    const removeChangeListener = this.database.onChange(
      {
        onChange: () => {
          const sinceLast = performance.now() - lastDrainAt;
          const busy = this.slowedBy > 0 ? SLOWED_REFRESH_MS : BUSY_REFRESH_MS;
          const delay = sinceLast < busy ? busy - sinceLast : LIVE_QUERY_THROTTLE_MS;
          pending ??= setTimeout(() => {
            pending = null;
            lastDrainAt = performance.now();
            this.drain().then(
              () => this.reconcile(),
              (error: unknown) => console.error('Failed to read the changed snippets:', error),
            );
          }, delay);
        },
      },
      { tables: ['snippets', 'fragments', 'tags'], throttleMs: 0 },
    );
    const removeSchemaListener = this.database.registerListener({
      schemaChanged: () => {
        this.ready = null;
        this.push(null);
        this.reconcile(true);
      },
    });
    this.stopListening = () => {
      removeChangeListener();
      removeSchemaListener();
      // A change already reported must still reach the lists that remain.
      if (pending) {
        clearTimeout(pending);
        pending = null;
        void this.drain().then(
          () => this.reconcile(),
          () => {},
        );
      }
    };
  }

  /**
   * Reads the log. A drain not yet started is shared: it will see every change made before it
   * starts, so whoever asks while it waits learns all it needs from it.
   */
  private drain(): Promise<void> {
    if (this.waitingDrain) return this.waitingDrain;
    const run = this.drainChain.then(() => {
      this.waitingDrain = null;
      return this.drainOnce();
    });
    this.waitingDrain = run;
    this.drainChain = run.catch(() => {
      if (this.waitingDrain === run) this.waitingDrain = null;
    });
    return run;
  }

  private async drainOnce(): Promise<void> {
    await this.whenReady();
    const drained = await this.database.writeLock(async (tx) => {
      const head = await tx.get<{ triggers: number; numbered: number }>(LOG_HEAD, TRIGGER_NAMES);
      // Lost with the connection or the table: what happened meanwhile is unknown.
      if (head.triggers !== TRIGGER_NAMES.length || !head.numbered) return null;
      const { last: newest } = await tx.get<{ last: number | null }>(`SELECT ${LOG_LAST} AS last`);
      const last = newest ?? this.logRead;
      if (last <= this.logRead) return { last, ids: [] };
      const ids = new Set<string>();
      const tags = new Set<string>();
      for (const row of await tx.getAll<{ snippet_id: string | null; tag_id: string | null }>(
        LOGGED_ROWS,
        [this.logRead, last],
      )) {
        if (row.snippet_id !== null) ids.add(row.snippet_id);
        if (row.tag_id !== null) tags.add(row.tag_id);
      }
      if (tags.size > 0) {
        for (const row of await tx.getAll<{ id: string }>(SNIPPETS_CARRYING_TAGS, [
          JSON.stringify([...tags]),
        ]))
          ids.add(row.id);
      }
      return { last, ids: [...ids] };
    });
    if (drained === null) {
      await this.database.writeLock((tx) => this.setUp(tx, true));
      this.push(null);
      this.reconcile(true);
      return;
    }
    this.logRead = drained.last;
    if (drained.ids.length > 0) {
      // During a bulk write of this page's own (an import) the lists follow by id also when one
      // drain finds more than a checkpoint's worth, as a drain kept waiting on its writes may.
      const limit = this.slowedBy > 0 ? CATCH_UP_ABOVE : FULL_READ_ABOVE;
      const ids = drained.ids.length > limit ? null : drained.ids;
      this.push(ids);
      this.tellOtherTabs(ids);
      this.reconcile(true);
    }
    if (this.logRead - this.logPruned >= PRUNE_AFTER_ROWS) await this.prune();
  }

  /**
   * Creates what is missing. Returns true when the log was made anew (its numbers start again),
   * or with `skipLogged` set, moves past what it holds: a full read follows either way.
   */
  private async setUp(tx: LockContext, skipLogged: boolean): Promise<boolean> {
    for (const statement of SETUP_STATEMENTS) await tx.execute(statement);
    const { last } = await tx.get<{ last: number | null }>(`SELECT ${LOG_LAST} AS last`);
    const remade = (last ?? 0) < this.logRead;
    if (remade || skipLogged) {
      this.logRead = last ?? 0;
      this.logPruned = this.logRead;
    }
    return remade;
  }

  private async prune(): Promise<void> {
    const upTo = this.logRead;
    await this.database.writeLock((tx) =>
      tx.execute(`DELETE FROM ${CHANGE_LOG} WHERE seq <= ?`, [upTo]),
    );
    this.logPruned = upTo;
  }

  private push(ids: string[] | null): void {
    this.version += 1;
    if (ids === null) {
      this.log = [];
      this.logSize = 0;
      this.floor = this.version;
      return;
    }
    this.log.push({ version: this.version, ids });
    this.logSize += ids.length;
    // Beyond this a read falls back to the full statement anyway.
    while (this.logSize > CATCH_UP_ABOVE && this.log.length > 0) {
      const oldest = this.log.shift()!;
      this.logSize -= oldest.ids!.length;
      this.floor = oldest.version;
    }
  }

  /**
   * Asks every tracked query that was read before the latest batch to fetch again; after a new
   * batch (`changed`) also those without a result yet (a failed first read may now succeed).
   */
  private reconcile(changed = false): void {
    for (const queryClient of this.clients.keys()) {
      for (const query of queryClient.getQueryCache().findAll({ predicate: isSnippetQuery }))
        this.bringUpToDate(queryClient, query as TrackedQuery, changed);
    }
  }

  private bringUpToDate(queryClient: QueryClient, query: TrackedQuery, changed: boolean): void {
    const readAt = this.versionOf(query.state.data);
    if (readAt !== undefined && readAt >= this.version) return;
    if (query.state.data === undefined && !changed) return;
    if (query.state.fetchStatus === 'fetching') {
      // The running fetch may have started before the latest batch: look again once it ends.
      void query.promise
        ?.catch(() => {})
        .finally(() => {
          if (this.clients.has(queryClient)) this.bringUpToDate(queryClient, query, false);
        });
      return;
    }
    void queryClient.invalidateQueries({ queryKey: query.queryKey, exact: true });
  }
}

/** The one change feed of a local database. */
export const snippetChangeFeed = perDatabase((database) => new SnippetChangeFeed(database));
