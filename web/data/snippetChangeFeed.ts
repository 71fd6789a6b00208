// Which snippets changed since a cached list was read, so a list can re-read only those.
//
// Temporary triggers on the sync layer's row tables record the id of every snippet whose row,
// fragments or tags were written, by a local write or by the sync stream alike (both land in
// those tables). They live in the connection's in-memory temporary schema, never in the stored
// file, and are created again whenever they are found missing. Each drain moves the recorded ids
// into an in-memory log of numbered batches; a cached list remembers the batch number it was
// read at and on its next fetch re-reads only the snippets named since then.
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { Query, QueryClient } from '@tanstack/react-query';
import { LIVE_QUERY_THROTTLE_MS } from '@/store/useLiveQuery';
import { tagIdArray } from './snippetStatement';

/**
 * Above this many changed snippets a list is read whole (a sync checkpoint applying thousands of
 * rows). Measured at 10,000 snippets (bench/snippet-list.ts --only=threshold): reading 1,000 by
 * id cost 1-5 % of one full read, 2,500 cost 35 %, 5,000 cost 67 %; the log of changes kept for
 * the lists stays small below this.
 */
export const FULL_READ_ABOVE = 1000;

/** Marks the query-cache entries whose fetch is a snippet statement kept current by the feed. */
export const SNIPPET_QUERY_META = { snippetStatement: true } as const;

const CHANGED_SNIPPETS = 'tavrin_changed_snippets';
const CHANGED_TAGS = 'tavrin_changed_tags';

const fragmentSnippetId = (row: 'NEW' | 'OLD') =>
  `CAST(json_extract(${row}.data, '$.snippet_id') AS TEXT)`;

// A trigger body may not name a schema; the temporary tables are found first anyway.
const recordSnippet = (id: string) =>
  `INSERT OR IGNORE INTO ${CHANGED_SNIPPETS}(id) SELECT ${id} WHERE ${id} IS NOT NULL;`;
const recordTag = (id: string) => `INSERT OR IGNORE INTO ${CHANGED_TAGS}(id) VALUES (${id});`;

const TRIGGERS: [name: string, event: string, table: string, body: string][] = [
  ['tavrin_track_snippet_insert', 'INSERT', 'ps_data__snippets', recordSnippet('NEW.id')],
  [
    'tavrin_track_snippet_update',
    'UPDATE',
    'ps_data__snippets',
    recordSnippet('OLD.id') + recordSnippet('NEW.id'),
  ],
  ['tavrin_track_snippet_delete', 'DELETE', 'ps_data__snippets', recordSnippet('OLD.id')],
  [
    'tavrin_track_fragment_insert',
    'INSERT',
    'ps_data__fragments',
    recordSnippet(fragmentSnippetId('NEW')),
  ],
  [
    'tavrin_track_fragment_update',
    'UPDATE',
    'ps_data__fragments',
    recordSnippet(fragmentSnippetId('OLD')) + recordSnippet(fragmentSnippetId('NEW')),
  ],
  [
    'tavrin_track_fragment_delete',
    'DELETE',
    'ps_data__fragments',
    recordSnippet(fragmentSnippetId('OLD')),
  ],
  // A renamed, recoloured, new or removed tag changes every snippet whose id array names it;
  // those are looked up when the ids are drained.
  ['tavrin_track_tag_insert', 'INSERT', 'ps_data__tags', recordTag('NEW.id')],
  ['tavrin_track_tag_update', 'UPDATE', 'ps_data__tags', recordTag('OLD.id') + recordTag('NEW.id')],
  ['tavrin_track_tag_delete', 'DELETE', 'ps_data__tags', recordTag('OLD.id')],
];

const SETUP_STATEMENTS = [
  `CREATE TEMP TABLE IF NOT EXISTS ${CHANGED_SNIPPETS}(id TEXT PRIMARY KEY)`,
  `CREATE TEMP TABLE IF NOT EXISTS ${CHANGED_TAGS}(id TEXT PRIMARY KEY)`,
  ...TRIGGERS.map(
    ([name, event, table, body]) =>
      `CREATE TEMP TRIGGER IF NOT EXISTS ${name} AFTER ${event} ON ${table} FOR EACH ROW BEGIN ${body} END`,
  ),
];

const TRIGGER_NAMES = TRIGGERS.map(([name]) => name);
const COUNT_TRIGGERS = `SELECT count(*) AS n FROM sqlite_temp_master WHERE type = 'trigger' AND name IN (${TRIGGER_NAMES.map(() => '?').join(', ')})`;

// The tag comparison is the snippet statement's own: the temporary column's text affinity
// applies to the stored ids as the tags view's does.
const SNIPPETS_CARRYING_CHANGED_TAGS = `SELECT s.id FROM snippets s WHERE EXISTS (SELECT 1 FROM json_each(${tagIdArray('s.tags')}) AS tag_id WHERE tag_id.value IN (SELECT id FROM ${CHANGED_TAGS}))`;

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
  private readonly clients = new Map<QueryClient, number>();
  private readonly readAt = new WeakMap<object, number>();
  private stopListening: (() => void) | null = null;

  constructor(private readonly database: AbstractPowerSyncDatabase) {}

  /** The feed's triggers are in place; every read of a tracked list waits for this. */
  whenReady(): Promise<void> {
    this.ready ??= (async () => {
      await this.database.waitForReady();
      await this.database.writeLock(async (tx) => {
        for (const statement of SETUP_STATEMENTS) await tx.execute(statement);
      });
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
      if (changed.size > FULL_READ_ABOVE) return { version, changes: 'all' };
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

  private listen(): void {
    let pending: ReturnType<typeof setTimeout> | null = null;
    const removeChangeListener = this.database.onChange(
      {
        onChange: () => {
          pending ??= setTimeout(() => {
            pending = null;
            this.drain().then(
              () => this.reconcile(),
              (error: unknown) => console.error('Failed to read the changed snippets:', error),
            );
          }, LIVE_QUERY_THROTTLE_MS);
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

  private drain(): Promise<void> {
    const run = this.drainChain.then(() => this.drainOnce());
    this.drainChain = run.catch(() => {});
    return run;
  }

  private async drainOnce(): Promise<void> {
    await this.whenReady();
    const drained = await this.database.writeLock(async (tx) => {
      const triggers = await tx.get<{ n: number }>(COUNT_TRIGGERS, TRIGGER_NAMES);
      if (triggers.n !== TRIGGER_NAMES.length) {
        // Lost with the connection or the table: what happened meanwhile is unknown.
        for (const statement of SETUP_STATEMENTS) await tx.execute(statement);
        await tx.execute(`DELETE FROM ${CHANGED_SNIPPETS}`);
        await tx.execute(`DELETE FROM ${CHANGED_TAGS}`);
        return null;
      }
      const ids = new Set<string>();
      const tagged = await tx.get<{ n: number }>(`SELECT count(*) AS n FROM ${CHANGED_TAGS}`);
      if (tagged.n > 0) {
        for (const row of await tx.getAll<{ id: string }>(SNIPPETS_CARRYING_CHANGED_TAGS))
          ids.add(row.id);
        await tx.execute(`DELETE FROM ${CHANGED_TAGS}`);
      }
      for (const row of await tx.getAll<{ id: string }>(
        `DELETE FROM ${CHANGED_SNIPPETS} RETURNING id`,
      ))
        ids.add(row.id);
      return ids;
    });
    if (drained === null) {
      this.push(null);
      this.reconcile(true);
    } else if (drained.size > 0) {
      this.push(drained.size > FULL_READ_ABOVE ? null : [...drained]);
      this.reconcile(true);
    }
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
    // Beyond the threshold a read falls back to the full statement anyway.
    while (this.logSize > FULL_READ_ABOVE && this.log.length > 0) {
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

const feeds = new WeakMap<AbstractPowerSyncDatabase, SnippetChangeFeed>();

/** The one change feed of a local database. */
export function snippetChangeFeed(database: AbstractPowerSyncDatabase): SnippetChangeFeed {
  let feed = feeds.get(database);
  if (!feed) {
    feed = new SnippetChangeFeed(database);
    feeds.set(database, feed);
  }
  return feed;
}
