import type { UseQueryResult } from '@tanstack/react-query';
import { libraryQueryOptions } from './liveQueryOptions';
import { snippetQueryKeys } from './queryKeys';
import {
  BY_FOLDER_FILTER,
  BY_ID_FILTER,
  BY_STATUS_FILTER,
  byTagsFilter,
  FAVORITES_FILTER,
  MAIN_LIST_FILTER,
  SHARED_FILTER,
  type SnippetFilter,
} from './snippetStatement';
import type { Snippet } from './snippetTypes';
import { firstRowToSnippet, rowsToSnippets } from './toSnippet';
import { useSnippetStatementQuery } from './useSnippetStatementQuery';

export type SnippetListResult = UseQueryResult<Snippet[], Error>;

function useSnippetList(
  queryKey: readonly unknown[],
  filter: SnippetFilter,
  parameters: unknown[],
  enabled = true,
): SnippetListResult {
  return useSnippetStatementQuery<Snippet[]>(queryKey, filter, parameters, {
    ...libraryQueryOptions,
    enabled,
    select: rowsToSnippets,
    fragmentsLater: true,
  });
}

/** Every snippet not in the trash, newest change first. */
export function useMainSnippetList(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.all, MAIN_LIST_FILTER, []);
}

export function useSnippetsByStatus(status: string): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byStatus(status),
    BY_STATUS_FILTER,
    [status],
    Boolean(status),
  );
}

export function useSnippetsByFolder(folderId: string): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byFolder(folderId),
    BY_FOLDER_FILTER,
    [folderId],
    Boolean(folderId),
  );
}

/** Snippets carrying any of the tags; an empty list runs nothing. */
export function useSnippetsByTags(tagIds: readonly string[]): SnippetListResult {
  return useSnippetList(
    snippetQueryKeys.byTags(tagIds),
    byTagsFilter(tagIds.length),
    [...tagIds],
    tagIds.length > 0,
  );
}

export function useFavoriteSnippets(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.favorites, FAVORITES_FILTER, []);
}

export function useSharedSnippets(): SnippetListResult {
  return useSnippetList(snippetQueryKeys.shared, SHARED_FILTER, []);
}

export interface SnippetByIdResult {
  data: Snippet | null;
  isLoading: boolean;
}

/** One snippet, or null when the id is empty or has no row. */
export function useSnippetById(id: string): SnippetByIdResult {
  const result = useSnippetStatementQuery<Snippet | null>(
    snippetQueryKeys.one(id),
    BY_ID_FILTER,
    [id],
    {
      ...libraryQueryOptions,
      enabled: Boolean(id),
      select: firstRowToSnippet,
    },
  );
  return { data: result.data ?? null, isLoading: result.isLoading };
}
