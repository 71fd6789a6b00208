import { describe, expect, it } from 'vitest';
import { LIBRARY_QUERY_RETRIES, libraryRetryDelay } from './liveQueryOptions';

describe('libraryRetryDelay', () => {
  it('waits 1000 ms before the first retry and 2000 ms before the second', () => {
    expect(LIBRARY_QUERY_RETRIES).toBe(2);
    expect([0, 1].map(libraryRetryDelay)).toEqual([1000, 2000]);
  });
});
