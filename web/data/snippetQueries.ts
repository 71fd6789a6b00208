import type { UseQueryResult } from '@tanstack/react-query';
import { useLiveQuery } from '@/store/useLiveQuery';
import { libraryQueryOptions } from './liveQueryOptions';
import { snippetQueryKeys } from './queryKeys';
import {
  BY_FOLDER_SQL,
  BY_ID_SQL,
  BY_STATUS_SQL,
  byTagsSql,
  FAVORITES_SQL,
  MAIN_LIST_SQL,
  SHARED_SQL,
} from './snippetStatement';
import type { Snippet, SnippetStatementRow } from './snippetTypes';
import { firstRowToSnippet, rowsToSnippets } from './toSnippet';

export type SnippetListResult = UseQueryResult<Snippet[], Error>;

function useSnippetList(
  queryKey: readonly unknown[],
  sql: string,
  parameters: unknown[],
  enabled = true,
): SnippetListResult {
  return useLiveQuery<SnippetStatementRow, Snippet[]>(queryKey, sql, parameters, {
    ...libraryQueryOptions,
    enabled,
    select: rowsToSnippets,
  });
}

/** Every snippet not in the trash, newest change first. */
export function useMainSnippetList(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.all, MAIN_LIST_SQL, []);
}

export function useSnippetsByStatus(status: string): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byStatus(status),
    BY_STATUS_SQL,
    [status],
    Boolean(status),
  );
}

export function useSnippetsByFolder(folderId: string): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byFolder(folderId),
    BY_FOLDER_SQL,
    [folderId],
    Boolean(folderId),
  );
}

/** Snippets carrying any of the tags; an empty list runs nothing. */
export function useSnippetsByTags(tagIds: readonly string[]): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byTags(tagIds),
    byTagsSql(tagIds.length),
    [...tagIds],
    tagIds.length > 0,
  );
}

export function useFavoriteSnippets(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.favorites, FAVORITES_SQL, []);
}

export function useSharedSnippets(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.shared, SHARED_SQL, []);
}

export interface SnippetByIdResult {
  data: Snippet | null;
  isLoading: boolean;
}

/** One snippet, or null when the id is empty or has no row. */
export function useSnippetById(id: string): SnippetByIdResult {
  const result = useLiveQuery<SnippetStatementRow, Snippet | null>(
    snippetQueryKeys.one(id),
    BY_ID_SQL,
    [id],
    {
      ...libraryQueryOptions,
      enabled: Boolean(id),
      select: firstRowToSnippet,
    },
  );
  return { data: result.data ?? null, isLoading: result.isLoading };
}
