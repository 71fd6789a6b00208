import {
  useQuery,
  useQueryClient,
  type QueryClient,
  type QueryKey,
  type UseQueryOptions,
  type UseQueryResult,
} from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { usePowerSync } from './powerSyncContext';

/** Change notifications of the tables a query reads are collected this long, then refresh it once. */
export const LIVE_QUERY_THROTTLE_MS = 30;

export type LiveQueryOptions<TRow, TResult> = Omit<
  UseQueryOptions<TRow[], Error, TResult>,
  'queryKey' | 'queryFn'
>;

// When each query's latest fetch started, shared by every component reading the same key.
const fetchStarts = new WeakMap<object, number>();

// Start-up timing for benchmarks: when the page's first live query had its rows.
let firstResultMarked = false;
export function markFirstLiveQueryResult(): void {
  if (firstResultMarked) return;
  firstResultMarked = true;
  performance.mark('tavrin:first-live-query');
}

type Database = ReturnType<typeof usePowerSync>;

/**
 * Keeps one key current for all its readers: it finds the tables the statement reads and
 * invalidates the key after their changes. Many components read the same key (the folders, for
 * one); a watch of their own each would refresh it once per component and cancel each other's
 * reads.
 */
class KeyWatch {
  readers = 0;
  private active = true;
  private tables: string[] | null = null;
  private removeChangeListener: (() => void) | null = null;
  private refresh: ReturnType<typeof setTimeout> | null = null;
  private lastChangeAt = 0;
  private readonly removeSchemaListener: () => void;
  // Tables changed before the first listener was in place, and when: a synced row landing between
  // the first read and then would otherwise never be read.
  private changesBeforeListening: Map<string, number> | null = new Map();
  private readonly removeEarlyChangeListener: () => void;

  constructor(
    private readonly database: Database,
    private readonly queryClient: QueryClient,
    private readonly queryKey: QueryKey,
    private readonly sql: string,
    private readonly parameters: unknown[],
  ) {
    this.removeEarlyChangeListener = database.database.registerListener({
      tablesUpdated: ({ tables }) => {
        const now = performance.now();
        for (const table of tables) this.changesBeforeListening?.set(table, now);
      },
    });
    void this.resolveTables();
    this.removeSchemaListener = database.registerListener({
      schemaChanged: () => {
        void this.resolveTables();
        void this.invalidate();
      },
    });
  }

  stop(): void {
    this.active = false;
    this.stopCollectingEarlyChanges();
    this.removeSchemaListener();
    this.removeChangeListener?.();
    // A change already seen must not be lost with the listener.
    if (this.refresh) {
      clearTimeout(this.refresh);
      void this.invalidate();
    }
  }

  private invalidate(): Promise<void> {
    return this.queryClient.invalidateQueries({ queryKey: this.queryKey, exact: true });
  }

  private async resolveTables(): Promise<void> {
    try {
      const resolved = await this.database.resolveTables(this.sql, this.parameters);
      // Same tables, same listener: a new one would drop a refresh that is waiting.
      if (!this.active || sameTables(this.tables, resolved)) return;
      this.tables = resolved;
      this.listen(resolved);
    } catch (error) {
      console.error('Failed to find the tables of a query:', error);
    }
  }

  private stopCollectingEarlyChanges(): void {
    this.changesBeforeListening = null;
    this.removeEarlyChangeListener();
  }

  private listen(tables: string[]): void {
    this.removeChangeListener?.();
    this.removeChangeListener = null;
    const early = this.changesBeforeListening;
    this.stopCollectingEarlyChanges();
    if (tables.length === 0) return;
    this.removeChangeListener = this.database.onChange(
      { onChange: () => this.changed(performance.now()) },
      { tables, throttleMs: 0 },
    );
    // A change whose notice came before there was a listener for it counts as of its own time.
    const changedAt = early ? lastChangeOf(tables, early) : undefined;
    if (changedAt !== undefined) this.changed(changedAt);
  }

  private changed(at: number): void {
    this.lastChangeAt = Math.max(this.lastChangeAt, at);
    this.refresh ??= setTimeout(() => {
      this.refresh = null;
      this.refreshAfterChange();
    }, LIVE_QUERY_THROTTLE_MS);
  }

  private refreshAfterChange(): void {
    const query = this.queryClient.getQueryCache().find({ queryKey: this.queryKey, exact: true });
    if (!query) return void this.invalidate();
    // A fetch that started after the change was reported reads it: keep its result.
    const startedAfterChange = (fetchStarts.get(query) ?? -1) > this.lastChangeAt;
    if (query.state.fetchStatus === 'fetching') {
      if (startedAfterChange) return;
      // Usually a writer's own refresh, which already reads its write: let it deliver rather
      // than throw its work away, then read once more in case it did not.
      void query.promise?.catch(() => {}).finally(() => void this.invalidate());
      return;
    }
    if (startedAfterChange && query.state.status === 'success') return;
    void this.invalidate();
  }
}

/** When the latest of `tables` changed, under any of the names the sync layer reports; or never. */
function lastChangeOf(tables: string[], changes: Map<string, number>): number | undefined {
  let last: number | undefined;
  for (const table of tables) {
    for (const name of [table, `ps_data__${table}`, `ps_data_local__${table}`]) {
      const at = changes.get(name);
      if (at !== undefined && (last === undefined || at > last)) last = at;
    }
  }
  return last;
}

function sameTables(a: string[] | null, b: string[]): boolean {
  return a !== null && a.length === b.length && a.every((table) => b.includes(table));
}

const watches = new WeakMap<Database, WeakMap<QueryClient, Map<string, KeyWatch>>>();

/** Joins the watch of a key (starting it for the first reader); returns the way to leave. */
function watchKey(
  database: Database,
  queryClient: QueryClient,
  queryKey: QueryKey,
  sql: string,
  parameters: unknown[],
): () => void {
  let byClient = watches.get(database);
  if (!byClient) watches.set(database, (byClient = new WeakMap()));
  let byKey = byClient.get(queryClient);
  if (!byKey) byClient.set(queryClient, (byKey = new Map()));
  const id = JSON.stringify([queryKey, sql, parameters]);
  let watch = byKey.get(id);
  if (!watch)
    byKey.set(id, (watch = new KeyWatch(database, queryClient, queryKey, sql, parameters)));
  watch.readers += 1;
  const joined = watch;
  return () => {
    joined.readers -= 1;
    if (joined.readers > 0) return;
    joined.stop();
    if (byKey.get(id) === joined) byKey.delete(id);
  };
}

/**
 * A query-cache entry whose fetch runs one SQL statement on the local database and which is
 * invalidated whenever a table the statement reads changes, locally or through the sync stream.
 */
export function useLiveQuery<TRow = Record<string, unknown>, TResult = TRow[]>(
  queryKey: QueryKey,
  sql: string,
  parameters: unknown[] = [],
  options: LiveQueryOptions<TRow, TResult> = {},
): UseQueryResult<TResult, Error> {
  const database = usePowerSync();
  const queryClient = useQueryClient();

  const keyHash = JSON.stringify(queryKey);
  const parametersHash = JSON.stringify(parameters);
  // Stable identities for the effects below: they change only when the text of key or parameters does.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableKey = useMemo(() => queryKey, [keyHash]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableParameters = useMemo(() => parameters, [parametersHash]);

  useEffect(
    () => watchKey(database, queryClient, stableKey, sql, stableParameters),
    [database, queryClient, sql, stableParameters, stableKey],
  );

  return useQuery<TRow[], Error, TResult>({
    ...options,
    queryKey: stableKey,
    queryFn: async () => {
      const query = queryClient.getQueryCache().find({ queryKey: stableKey, exact: true });
      if (query) fetchStarts.set(query, performance.now());
      const rows = await database.getAll<TRow>(sql, stableParameters);
      markFirstLiveQueryResult();
      return rows;
    },
  });
}
