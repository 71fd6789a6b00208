import {
  useQuery,
  useQueryClient,
  type QueryKey,
  type UseQueryOptions,
  type UseQueryResult,
} from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { usePowerSync } from './powerSyncContext';

/** Change notifications of the tables a query reads are collected this long, then refresh it once. */
export const LIVE_QUERY_THROTTLE_MS = 30;

export type LiveQueryOptions<TRow, TResult> = Omit<
  UseQueryOptions<TRow[], Error, TResult>,
  'queryKey' | 'queryFn'
>;

function sameTables(a: string[] | null, b: string[]): boolean {
  return a !== null && a.length === b.length && a.every((table) => b.includes(table));
}

// When each query's latest fetch started, shared by every component reading the same key.
const fetchStarts = new WeakMap<object, number>();

// Start-up timing for benchmarks: when the page's first live query had its rows.
let firstResultMarked = false;
export function markFirstLiveQueryResult(): void {
  if (firstResultMarked) return;
  firstResultMarked = true;
  performance.mark('tavrin:first-live-query');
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
  const [tables, setTables] = useState<string[] | null>(null);

  const keyHash = JSON.stringify(queryKey);
  const parametersHash = JSON.stringify(parameters);
  // Stable identities for the effects below: they change only when the text of key or parameters does.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableKey = useMemo(() => queryKey, [keyHash]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableParameters = useMemo(() => parameters, [parametersHash]);

  useEffect(() => {
    let active = true;
    const resolve = async () => {
      try {
        const resolved = await database.resolveTables(sql, stableParameters);
        // Same tables, same listener: a new array would drop a refresh that is waiting.
        if (active) setTables((current) => (sameTables(current, resolved) ? current : resolved));
      } catch (error) {
        console.error('Failed to find the tables of a query:', error);
      }
    };
    void resolve();
    const removeListener = database.registerListener({
      schemaChanged: () => {
        void resolve();
        void queryClient.invalidateQueries({ queryKey: stableKey, exact: true });
      },
    });
    return () => {
      active = false;
      removeListener();
    };
  }, [database, queryClient, sql, stableParameters, stableKey]);

  useEffect(() => {
    if (!tables || tables.length === 0) return;
    let lastChangeAt = 0;
    let refresh: ReturnType<typeof setTimeout> | null = null;
    const removeListener = database.onChange(
      {
        onChange: () => {
          lastChangeAt = performance.now();
          refresh ??= setTimeout(() => {
            refresh = null;
            const query = queryClient.getQueryCache().find({ queryKey: stableKey, exact: true });
            const invalidate = () =>
              queryClient.invalidateQueries({ queryKey: stableKey, exact: true });
            if (!query) return void invalidate();
            // A fetch that started after the change was reported reads it (another component on
            // the same key got there first): keep its result.
            const startedAfterChange = (fetchStarts.get(query) ?? -1) > lastChangeAt;
            if (query.state.fetchStatus === 'fetching') {
              if (startedAfterChange) return;
              // Usually a writer's own refresh, which already reads its write: let it deliver
              // rather than throw its work away, then read once more in case it did not.
              void query.promise?.catch(() => {}).finally(() => void invalidate());
              return;
            }
            if (startedAfterChange && query.state.status === 'success') return;
            void invalidate();
          }, LIVE_QUERY_THROTTLE_MS);
        },
      },
      { tables, throttleMs: 0 },
    );
    return () => {
      removeListener();
      // A change already seen must not be lost with the listener.
      if (refresh) {
        clearTimeout(refresh);
        void queryClient.invalidateQueries({ queryKey: stableKey, exact: true });
      }
    };
  }, [database, queryClient, tables, stableKey]);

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
