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
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { changedSnippetReads } from './changedSnippetReads';
import { hasFragmentContent, markWithoutFragments } from './fragmentContent';
import { mergeChangedRows } from './mergeSnippetRows';
import { SNIPPET_QUERY_META, snippetChangeFeed, type SnippetChangeFeed } from './snippetChangeFeed';
import { recordsStatement, type SnippetFilter } from './snippetStatement';
import type { SnippetStatementRow } from './snippetTypes';
import { readWholeList } from './wholeListRead';

export type SnippetQueryOptions<TResult> = Omit<
  UseQueryOptions<SnippetStatementRow[], Error, TResult>,
  'queryKey' | 'queryFn' | 'structuralSharing' | 'meta'
> & {
  /**
   * A list read for the first time is put in the cache without its fragments first (a small
   * part of the file), then with them; screens that show no fragment text show it at once.
   */
  fragmentsLater?: boolean;
};

// The full read that follows a list read without its fragments, by that list. A refetch that
// finds the fragment-less list in the cache waits for this read instead of starting another.
const fullReads = new WeakMap<SnippetStatementRow[], Promise<SnippetStatementRow[]>>();

function readWhole(
  database: AbstractPowerSyncDatabase,
  feed: SnippetChangeFeed,
  filter: SnippetFilter,
  parameters: unknown[],
  version: number,
  records?: SnippetStatementRow[],
): Promise<SnippetStatementRow[]> {
  return readWholeList(database, filter, parameters, records).then((rows) => {
    feed.stamp(rows, version);
    return rows;
  });
}

function awaitFullRead(
  records: SnippetStatementRow[],
  start: () => Promise<SnippetStatementRow[]>,
): Promise<SnippetStatementRow[]> {
  let read = fullReads.get(records);
  if (!read) {
    read = start();
    fullReads.set(records, read);
    // A failed read is tried afresh by the next fetch.
    read.catch(() => fullReads.delete(records));
  }
  return read;
}

/**
 * A live query over the snippet statement. Its first fetch runs the whole statement (with
 * `fragmentsLater`, after the same rows without fragments were put in the cache); after a
 * change (a local write or the sync stream; invalidations by writers and refetches alike) it
 * re-reads only the snippets that changed, with the same statement restricted to their ids (one
 * read for the lists refreshed together), and merges them into the cached rows. The result
 * always equals what the whole statement gives.
 */
export function useSnippetStatementQuery<TResult>(
  queryKey: QueryKey,
  filter: SnippetFilter,
  parameters: unknown[],
  { fragmentsLater = false, ...options }: SnippetQueryOptions<TResult>,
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
      let cached = queryClient.getQueryData<SnippetStatementRow[]>(stableKey);
      if (cached !== undefined && !hasFragmentContent(cached)) {
        cached = await awaitFullRead(cached, async () => {
          const { version } = await feed.changesSince(undefined);
          return readWhole(database, feed, filter, stableParameters, version);
        });
      }
      const { version, changes } = await feed.changesSince(feed.versionOf(cached));
      let rows: SnippetStatementRow[];
      if (cached === undefined && fragmentsLater) {
        const records = await database.getAll<SnippetStatementRow>(
          recordsStatement(filter),
          stableParameters,
        );
        markWithoutFragments(records);
        const whole = awaitFullRead(records, () =>
          readWhole(database, feed, filter, stableParameters, version, records),
        );
        // Shown while the full read runs; this fetch goes on until it delivers.
        if (queryClient.getQueryData(stableKey) === undefined) {
          queryClient.setQueryData(stableKey, records);
          markFirstLiveQueryResult();
        }
        rows = await whole;
      } else if (cached === undefined || changes === 'all') {
        rows = await readWholeList(database, filter, stableParameters);
      } else if (changes.size === 0) {
        rows = cached;
      } else {
        const fresh = await changedSnippetReads(database).read(filter, stableParameters, changes);
        rows = mergeChangedRows(cached, changes, fresh, filter.orderBy !== undefined);
      }
      // A result may be a list the cache already holds; its batch only moves forward.
      if ((feed.versionOf(rows) ?? -1) < version) feed.stamp(rows, version);
      markFirstLiveQueryResult();
      return rows;
    },
  });
}
