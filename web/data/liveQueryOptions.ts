/** Library queries retry a failed fetch twice, after 1000 and then 2000 ms. */
export const LIBRARY_QUERY_RETRIES = 2;

export function libraryRetryDelay(failureCount: number): number {
  return 1000 * 2 ** failureCount;
}

/** Shared by every library query: two retries, and a refetch on mount when the result is stale. */
export const libraryQueryOptions = {
  retry: LIBRARY_QUERY_RETRIES,
  retryDelay: libraryRetryDelay,
  refetchOnMount: true,
} as const;
