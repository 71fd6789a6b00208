import {
  useQuery,
  useQueryClient,
  type QueryKey,
  type UseQueryOptions,
  type UseQueryResult,
} from '@tanstack/react-query';
import { useEffect, useMemo } from 'react';
import { usePowerSync } from '@/store/powerSyncContext';
import { markFirstLiveQueryResult } from '@/store/useLiveQuery';
import { mergeChangedRows } from './mergeSnippetRows';
import { SNIPPET_QUERY_META, snippetChangeFeed } from './snippetChangeFeed';
import { filterStatement, restrictedStatement, type SnippetFilter } from './snippetStatement';
import type { SnippetStatementRow } from './snippetTypes';

export type SnippetQueryOptions<TResult> = Omit<
  UseQueryOptions<SnippetStatementRow[], Error, TResult>,
  'queryKey' | 'queryFn' | 'structuralSharing' | 'meta'
>;

/**
 * A live query over the snippet statement. Its first fetch runs the whole statement; after a
 * change (a local write or the sync stream; invalidations by writers and refetches alike) it
 * re-reads only the snippets that changed, with the same statement restricted to their ids, and
 * merges them into the cached rows. The result always equals what the whole statement gives.
 */
export function useSnippetStatementQuery<TResult>(
  queryKey: QueryKey,
  filter: SnippetFilter,
  parameters: unknown[],
  options: SnippetQueryOptions<TResult>,
): UseQueryResult<TResult, Error> {
  const database = usePowerSync();
  const queryClient = useQueryClient();
  const feed = snippetChangeFeed(database);

  const keyHash = JSON.stringify(queryKey);
  const parametersHash = JSON.stringify(parameters);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableKey = useMemo(() => queryKey, [keyHash]);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableParameters = useMemo(() => parameters, [parametersHash]);

  useEffect(() => feed.subscribe(queryClient), [feed, queryClient]);

  return useQuery<SnippetStatementRow[], Error, TResult>({
    ...options,
    queryKey: stableKey,
    meta: SNIPPET_QUERY_META,
    // Rows are merged by hand, keeping the cached objects of unchanged snippets.
    structuralSharing: false,
    queryFn: async () => {
      const cached = queryClient.getQueryData<SnippetStatementRow[]>(stableKey);
      const { version, changes } = await feed.changesSince(feed.versionOf(cached));
      let rows: SnippetStatementRow[];
      if (cached === undefined || changes === 'all') {
        rows = await database.getAll<SnippetStatementRow>(
          filterStatement(filter),
          stableParameters,
        );
      } else if (changes.size === 0) {
        rows = cached;
      } else {
        const ids = [...changes];
        const fresh = await database.getAll<SnippetStatementRow>(restrictedStatement(filter), [
          ...stableParameters,
          JSON.stringify(ids),
        ]);
        rows = mergeChangedRows(cached, changes, fresh, filter.orderBy !== undefined);
      }
      // A result may be a list the cache already holds; its batch only moves forward.
      if ((feed.versionOf(rows) ?? -1) < version) feed.stamp(rows, version);
      markFirstLiveQueryResult();
      return rows;
    },
  });
}
