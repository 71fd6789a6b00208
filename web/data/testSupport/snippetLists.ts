// Shared checks of the cached snippet lists: every list a screen can hold at once, each compared
// with its whole statement, and a wait until they all caught up with the latest change.
import { act, waitFor } from '@testing-library/react';
import { expect } from 'vitest';
import { compareStoredText } from '../mergeSnippetRows';
import { snippetChangeFeed } from '../snippetChangeFeed';
import {
  BY_FOLDER_SQL,
  BY_ID_SQL,
  BY_STATUS_SQL,
  byTagsSql,
  FAVORITES_SQL,
  MAIN_LIST_SQL,
  SHARED_SQL,
} from '../snippetStatement';
import type { Snippet, SnippetStatementRow } from '../snippetTypes';
import { toSnippet } from '../toSnippet';
import { useSnippets } from '../useSnippets';
import type { LibraryHarness } from './libraryHarness';

// Few distinct times, so ties of updated_at are common.
export const TIMES = [
  '2025-01-01T00:00:00.000Z',
  '2025-01-02T00:00:00.000Z',
  '2025-01-03T00:00:00.000Z',
  '2025-02-01T00:00:00.000Z',
  null,
];
const WATCHED_IDS = ['s1', 's2', 's-new-1', 'nope'];

/** The lists a screen can hold at once, plus a second reader of the main list. */
export function useEveryList() {
  const library = useSnippets();
  const second = useSnippets();
  return {
    library,
    second,
    active: library.getSnippetsByStatus('active'),
    trash: library.getSnippetsByStatus('trash'),
    f1: library.getSnippetsByFolder('f1'),
    f2: library.getSnippetsByFolder('f2'),
    noFolder: library.getSnippetsByFolder(''),
    t1: library.getSnippetsByTags(['t1']),
    t23: library.getSnippetsByTags(['t2', 't3']),
    ghost: library.getSnippetsByTags(['ghost']),
    byId: WATCHED_IDS.map((id) => library.getSnippetById(id)),
  };
}
export type EveryList = ReturnType<typeof useEveryList>;

const byTimeThenId = (a: Snippet, b: Snippet) =>
  compareStoredText(b.updatedAt, a.updatedAt) || compareStoredText(a.id, b.id);

export async function expectListsEqualStatements(
  h: LibraryHarness,
  lists: EveryList,
  step: string,
) {
  const full = async (sql: string, parameters: unknown[] = []) =>
    (await h.db.database.getAll<SnippetStatementRow>(sql, parameters)).map(toSnippet);
  const cases: [string, Snippet[] | undefined, Snippet[]][] = [
    ['main', lists.library.snippets, await full(MAIN_LIST_SQL)],
    ['main (second reader)', lists.second.snippets, await full(MAIN_LIST_SQL)],
    ['favourites', lists.library.getFavoriteSnippets.data, await full(FAVORITES_SQL)],
    ['shared', lists.library.getSharedSnippets.data, await full(SHARED_SQL)],
    ['active', lists.active.data, await full(BY_STATUS_SQL, ['active'])],
    ['trash', lists.trash.data, await full(BY_STATUS_SQL, ['trash'])],
    ['folder f1', lists.f1.data, await full(BY_FOLDER_SQL, ['f1'])],
    ['folder f2', lists.f2.data, await full(BY_FOLDER_SQL, ['f2'])],
    ['tag t1', lists.t1.data, await full(byTagsSql(1), ['t1'])],
    ['tags t2 t3', lists.t23.data, await full(byTagsSql(2), ['t2', 't3'])],
    ['tag ghost', lists.ghost.data, await full(byTagsSql(1), ['ghost'])],
  ];
  for (const [name, cached, expected] of cases) {
    const where = `${step}: ${name}`;
    expect(cached, where).toBeDefined();
    // In order, newest change first; within a tie of updated_at any order is right.
    for (let index = 1; index < cached!.length; index += 1) {
      expect(
        compareStoredText(cached![index - 1]!.updatedAt, cached![index]!.updatedAt),
        where,
      ).toBeGreaterThanOrEqual(0);
    }
    expect([...cached!].sort(byTimeThenId), where).toEqual([...expected].sort(byTimeThenId));
  }
  for (const [index, id] of WATCHED_IDS.entries()) {
    const [expected] = await full(BY_ID_SQL, [id]);
    expect(lists.byId[index]!.data, `${step}: snippet ${id}`).toEqual(expected ?? null);
  }
  expect(lists.noFolder.data, `${step}: disabled folder query`).toBeUndefined();
}

/** Lets the event loop run `count` times: timers due now, database answers, change notices. */
export async function turns(count: number) {
  for (let turn = 0; turn < count; turn += 1)
    await new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * Waits until every cached snippet list has read up to the latest change and nothing is being
 * read or written, and the hooks hold those results.
 */
export async function settle(h: LibraryHarness) {
  const feed = snippetChangeFeed(h.db.database);
  // A change notice may still be on its way on a busy machine: read the change log now, which
  // asks every list behind it to refresh.
  let version = 0;
  await act(async () => {
    ({ version } = await feed.changesSince(undefined));
  });
  await waitFor(() => {
    expect(h.queryClient.isFetching() + h.queryClient.isMutating()).toBe(0);
    const behind = h.queryClient
      .getQueryCache()
      .findAll({ predicate: (query) => query.meta?.snippetStatement === true })
      .filter(
        ({ state }) => state.data !== undefined && (feed.versionOf(state.data) ?? -1) < version,
      );
    expect(behind.map(({ queryKey }) => queryKey)).toEqual([]);
  });
  // The query cache tells the hooks of its results on the next turn.
  await act(() => turns(1));
}
