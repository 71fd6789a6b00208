import {
  defaultScheduler,
  notifyManager,
  QueryClient,
  QueryClientProvider,
} from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import { PowerSyncContext } from './powerSyncContext';
import { LIVE_QUERY_THROTTLE_MS, useLiveQuery } from './useLiveQuery';

/** Resolves once the engine reports a change of `table`. */
function changeReported(db: TestDatabase, table: string): Promise<void> {
  return new Promise((resolve) => {
    const remove = db.database.database.registerListener({
      tablesUpdated: ({ tables }: { tables?: string[] }) => {
        if (!tables?.some((name) => name === table || name.endsWith(`__${table}`))) return;
        remove();
        resolve();
      },
    });
  });
}

/** One statement and the table whose change it reports. */
type Write = [table: string, sql: string, parameters: unknown[]];

/**
 * Makes `writes` a millisecond apart on a held clock, so the changes they report fall into one
 * collecting window however slow the machine is. As in the page, each change reaches the listeners
 * before the next write; the Node engine reports it a moment after the write and hands it on at
 * its next timer turn. `thenInWindow` runs after the last change was handed on; then the window
 * closes and its refresh starts.
 */
async function inOneWindow(
  db: TestDatabase,
  writes: Write[],
  thenInWindow?: () => Promise<unknown>,
): Promise<void> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  try {
    await act(async () => {
      for (const [table, sql, parameters] of writes) {
        const reported = changeReported(db, table);
        await db.database.execute(sql, parameters);
        await reported;
        await vi.advanceTimersByTimeAsync(1);
      }
      await thenInWindow?.();
      await vi.advanceTimersByTimeAsync(LIVE_QUERY_THROTTLE_MS);
      await vi.runOnlyPendingTimersAsync();
    });
  } finally {
    vi.useRealTimers();
  }
}

/** Resolves once a live query listens for changes of the tables it reads. */
function listening(db: TestDatabase): () => Promise<void> {
  const onChange = vi.spyOn(db.database, 'onChange');
  return () => waitFor(() => expect(onChange).toHaveBeenCalled());
}

const JOIN_SQL = `SELECT s.id, s.title, (SELECT count(*) FROM fragments f WHERE f.snippet_id = s.id) AS fragment_count
  FROM snippets s WHERE s.status = ? ORDER BY s.id`;

describe('useLiveQuery', () => {
  let db: TestDatabase;
  let queryClient: QueryClient;
  let wrapper: (props: { children: ReactNode }) => ReactNode;

  beforeEach(async () => {
    // The cache hands results to its readers on a zero-delay timer. One scheduled while a window
    // holds the clock would never run once the real timers are back, and every later result would
    // queue behind it; a microtask runs either way.
    notifyManager.setScheduler(queueMicrotask);
    db = await openTestDatabase();
    queryClient = new QueryClient({
      defaultOptions: { queries: { staleTime: 300_000, retry: false } },
    });
    wrapper = ({ children }) => (
      <QueryClientProvider client={queryClient}>
        <PowerSyncContext.Provider value={db.database}>{children}</PowerSyncContext.Provider>
      </QueryClientProvider>
    );
  });
  afterEach(async () => {
    queryClient.clear();
    await db.close();
    notifyManager.setScheduler(defaultScheduler);
  });

  it('finds every table a statement reads, under their own names', async () => {
    const tables = await db.database.resolveTables(JOIN_SQL, ['active']);
    expect(tables.sort()).toEqual(['fragments', 'snippets']);
  });

  it('refreshes once when a read table changes, after collecting notifications for 30 ms', async () => {
    await db.database.execute(`INSERT INTO snippets (id, title, status) VALUES (?, ?, ?)`, [
      's1',
      'One',
      'active',
    ]);
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const listeningForChanges = listening(db);
    const { result } = renderHook(
      () => useLiveQuery(['snippets', 'status', 'active'], JOIN_SQL, ['active']),
      {
        wrapper,
      },
    );
    await waitFor(() =>
      expect(result.current.data).toEqual([{ id: 's1', title: 'One', fragment_count: 0 }]),
    );
    await listeningForChanges();
    const countFetches = () => fetchSpy.mock.calls.filter((c) => c[0] === JOIN_SQL).length;
    const before = countFetches();

    // Changes in a table read only by the sub-select count as well.
    await inOneWindow(db, [
      ['fragments', `INSERT INTO fragments (id, snippet_id) VALUES (?, ?)`, ['f1', 's1']],
      ['fragments', `INSERT INTO fragments (id, snippet_id) VALUES (?, ?)`, ['f2', 's1']],
      ['snippets', `UPDATE snippets SET title = ? WHERE id = ?`, ['Uno', 's1']],
    ]);
    await waitFor(() =>
      expect(result.current.data).toEqual([{ id: 's1', title: 'Uno', fragment_count: 2 }]),
    );
    expect(countFetches() - before).toBe(1);

    // A table the statement does not read changes nothing: the next change of a read table brings
    // the only refresh after it.
    await inOneWindow(db, [['tags', `INSERT INTO tags (id, name) VALUES (?, ?)`, ['t1', 'x']]]);
    await inOneWindow(db, [
      ['snippets', `UPDATE snippets SET title = ? WHERE id = ?`, ['Eins', 's1']],
    ]);
    await waitFor(() => expect(result.current.data?.[0]?.title).toBe('Eins'));
    expect(countFetches() - before).toBe(2);
  });

  it('refreshes a key once per change however many components read it', async () => {
    const sql = 'SELECT name FROM folders ORDER BY name';
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const listeningForChanges = listening(db);
    const { result } = renderHook(
      () => Array.from({ length: 6 }, () => useLiveQuery(['folders'], sql, [])),
      { wrapper },
    );
    await waitFor(() => expect(result.current.every((q) => q.data?.length === 0)).toBe(true));
    await waitFor(() =>
      expect(fetchSpy.mock.calls.filter((c) => String(c[0]).startsWith('EXPLAIN'))).toHaveLength(1),
    );
    await listeningForChanges();
    const before = fetchSpy.mock.calls.filter((c) => c[0] === sql).length;
    await inOneWindow(db, [
      ['folders', 'INSERT INTO folders (id, name) VALUES (?, ?)', ['f1', 'Work']],
    ]);
    await waitFor(() =>
      expect(result.current.every((q) => q.data?.[0]?.name === 'Work')).toBe(true),
    );
    expect(fetchSpy.mock.calls.filter((c) => c[0] === sql).length - before).toBe(1);
  });

  it('passes rows through the caller transform', async () => {
    await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['a', 'Alpha']);
    const { result } = renderHook(
      () =>
        useLiveQuery<{ name: string }, string[]>(['folders'], 'SELECT name FROM folders', [], {
          select: (rows) => rows.map((r) => r.name.toUpperCase()),
        }),
      { wrapper },
    );
    await waitFor(() => expect(result.current.data).toEqual(['ALPHA']));
  });

  it('never runs a disabled query; changes only mark it out of date', async () => {
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const sql = 'SELECT * FROM tags';
    const listeningForChanges = listening(db);
    const { result } = renderHook(() => useLiveQuery(['tags'], sql, [], { enabled: false }), {
      wrapper,
    });
    await listeningForChanges();
    await inOneWindow(db, [['tags', `INSERT INTO tags (id, name) VALUES (?, ?)`, ['t1', 'x']]]);
    await waitFor(() => expect(queryClient.getQueryState(['tags'])?.isInvalidated).toBe(true));
    expect(fetchSpy.mock.calls.filter((c) => c[0] === sql)).toHaveLength(0);
    expect(result.current.data).toBeUndefined();
  });

  it('finds the tables again and refreshes when the schema changes', async () => {
    const { result } = renderHook(
      () => useLiveQuery(['folders'], 'SELECT count(*) AS n FROM folders', []),
      {
        wrapper,
      },
    );
    await waitFor(() => expect(result.current.data).toEqual([{ n: 0 }]));
    const resolveSpy = vi.spyOn(db.database, 'resolveTables');
    const { appSchema } = await import('./appSchema');
    await act(async () => {
      await db.database.updateSchema(appSchema);
    });
    await waitFor(() => expect(resolveSpy).toHaveBeenCalled());
    await act(async () => {
      await db.database.execute(`INSERT INTO folders (id, name) VALUES (?, ?)`, ['a', 'A']);
    });
    await waitFor(() => expect(result.current.data).toEqual([{ n: 1 }]));
  });

  it('refreshes after a change that landed while it was still finding the tables it reads', async () => {
    const sql = 'SELECT name FROM tags ORDER BY name';
    const realResolve = db.database.resolveTables.bind(db.database);
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    vi.spyOn(db.database, 'resolveTables').mockImplementation(async (...args) => {
      const tables = await realResolve(...args);
      await released;
      return tables;
    });
    const { result } = renderHook(() => useLiveQuery(['tags'], sql, []), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));

    // A synced row arrives after the first read and before the watch listens for its table.
    const reported = changeReported(db, 'tags');
    await act(async () => {
      await db.database.execute('INSERT INTO tags (id, name) VALUES (?, ?)', ['t1', 'shell']);
      await reported;
    });
    act(() => release());
    await waitFor(() => expect(result.current.data).toEqual([{ name: 'shell' }]));
  });

  it('runs the statement once when a writer invalidates its key after the change was reported', async () => {
    const sql = 'SELECT name FROM tags ORDER BY name';
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const listeningForChanges = listening(db);
    const { result } = renderHook(() => useLiveQuery(['tags'], sql, []), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));
    await listeningForChanges();
    const before = fetchSpy.mock.calls.filter((c) => c[0] === sql).length;

    // The writer refreshes its key once its change has been reported.
    await inOneWindow(
      db,
      [['tags', 'INSERT INTO tags (id, name) VALUES (?, ?)', ['t1', 'shell']]],
      () => queryClient.invalidateQueries({ queryKey: ['tags'] }),
    );
    await waitFor(() => expect(result.current.data).toEqual([{ name: 'shell' }]));
    expect(fetchSpy.mock.calls.filter((c) => c[0] === sql).length - before).toBe(1);
  });

  it('does not keep a result read before a change that arrived while it was running', async () => {
    const sql = 'SELECT name FROM folders ORDER BY name';
    const realGetAll = db.database.getAll.bind(db.database);
    let holdNext = false;
    let held: () => void = () => {};
    let release: () => void = () => {};
    vi.spyOn(db.database, 'getAll').mockImplementation(
      async (statement: string, params?: unknown[]) => {
        const rows = await realGetAll(statement, params);
        if (statement === sql && holdNext) {
          holdNext = false;
          held();
          await new Promise<void>((r) => (release = r));
        }
        return rows as never;
      },
    );
    const listeningForChanges = listening(db);
    const { result } = renderHook(() => useLiveQuery(['folders'], sql, []), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));
    await listeningForChanges();

    // A refresh reads the table, then a change lands (and its window closes) before that read is
    // delivered.
    holdNext = true;
    const read = new Promise<void>((r) => (held = r));
    void queryClient.invalidateQueries({ queryKey: ['folders'] });
    await read;
    await inOneWindow(db, [
      ['folders', 'INSERT INTO folders (id, name) VALUES (?, ?)', ['f1', 'Work']],
    ]);
    act(() => release());
    await waitFor(() => expect(result.current.data).toEqual([{ name: 'Work' }]));
  });
});
