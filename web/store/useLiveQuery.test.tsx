import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/test/nodeDatabase';
import { PowerSyncContext } from './powerSyncContext';
import { LIVE_QUERY_THROTTLE_MS, useLiveQuery } from './useLiveQuery';

const JOIN_SQL = `SELECT s.id, s.title, (SELECT count(*) FROM fragments f WHERE f.snippet_id = s.id) AS fragment_count
  FROM snippets s WHERE s.status = ? ORDER BY s.id`;

describe('useLiveQuery', () => {
  let db: TestDatabase;
  let queryClient: QueryClient;
  let wrapper: (props: { children: ReactNode }) => ReactNode;

  beforeEach(async () => {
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
    const { result } = renderHook(
      () => useLiveQuery(['snippets', 'status', 'active'], JOIN_SQL, ['active']),
      {
        wrapper,
      },
    );
    await waitFor(() =>
      expect(result.current.data).toEqual([{ id: 's1', title: 'One', fragment_count: 0 }]),
    );
    // Let table resolution settle so the listener is in place.
    await waitFor(() =>
      expect(fetchSpy.mock.calls.some((c) => String(c[0]).startsWith('EXPLAIN'))).toBe(true),
    );
    await new Promise((r) => setTimeout(r, 50));
    const countFetches = () => fetchSpy.mock.calls.filter((c) => c[0] === JOIN_SQL).length;
    const before = countFetches();

    // Changes in a table read only by the sub-select count as well.
    let writesTook = 0;
    await act(async () => {
      const started = performance.now();
      await db.database.execute(`INSERT INTO fragments (id, snippet_id) VALUES (?, ?)`, [
        'f1',
        's1',
      ]);
      await db.database.execute(`INSERT INTO fragments (id, snippet_id) VALUES (?, ?)`, [
        'f2',
        's1',
      ]);
      await db.database.execute(`UPDATE snippets SET title = ? WHERE id = ?`, ['Uno', 's1']);
      writesTook = performance.now() - started;
    });
    await waitFor(() =>
      expect(result.current.data).toEqual([{ id: 's1', title: 'Uno', fragment_count: 2 }]),
    );
    await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 3));
    // On a machine slow enough to spread the writes over two windows, two refreshes are right.
    const refreshes = countFetches() - before;
    expect(refreshes).toBe(writesTook < LIVE_QUERY_THROTTLE_MS - 5 ? 1 : Math.min(refreshes, 2));

    // A table the statement does not read changes nothing.
    await act(async () => {
      await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?)`, ['t1', 'x']);
    });
    await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 3));
    expect(countFetches() - before).toBe(refreshes);
  });

  it('refreshes a key once per change however many components read it', async () => {
    const sql = 'SELECT name FROM folders ORDER BY name';
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const { result } = renderHook(
      () => Array.from({ length: 6 }, () => useLiveQuery(['folders'], sql, [])),
      { wrapper },
    );
    await waitFor(() => expect(result.current.every((q) => q.data?.length === 0)).toBe(true));
    await waitFor(() =>
      expect(fetchSpy.mock.calls.filter((c) => String(c[0]).startsWith('EXPLAIN'))).toHaveLength(1),
    );
    await new Promise((r) => setTimeout(r, 50));
    const before = fetchSpy.mock.calls.filter((c) => c[0] === sql).length;
    await act(async () => {
      await db.database.execute('INSERT INTO folders (id, name) VALUES (?, ?)', ['f1', 'Work']);
    });
    await waitFor(() =>
      expect(result.current.every((q) => q.data?.[0]?.name === 'Work')).toBe(true),
    );
    await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 4));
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
    const { result } = renderHook(() => useLiveQuery(['tags'], sql, [], { enabled: false }), {
      wrapper,
    });
    await waitFor(() =>
      expect(fetchSpy.mock.calls.some((c) => String(c[0]).startsWith('EXPLAIN'))).toBe(true),
    );
    await act(async () => {
      await db.database.execute(`INSERT INTO tags (id, name) VALUES (?, ?)`, ['t1', 'x']);
    });
    await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 4));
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

  it('runs the statement once when a writer invalidates its key after the change was reported', async () => {
    const sql = 'SELECT name FROM tags ORDER BY name';
    const fetchSpy = vi.spyOn(db.database, 'getAll');
    const { result } = renderHook(() => useLiveQuery(['tags'], sql, []), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));
    await waitFor(() =>
      expect(fetchSpy.mock.calls.some((c) => String(c[0]).startsWith('EXPLAIN'))).toBe(true),
    );
    await new Promise((r) => setTimeout(r, 50));
    const before = fetchSpy.mock.calls.filter((c) => c[0] === sql).length;

    await act(async () => {
      await db.database.execute('INSERT INTO tags (id, name) VALUES (?, ?)', ['t1', 'shell']);
      // In the page the change is reported as the write commits; the Node engine reports it a moment later.
      await new Promise((r) => setTimeout(r, 5));
      await queryClient.invalidateQueries({ queryKey: ['tags'] });
    });
    await waitFor(() => expect(result.current.data).toEqual([{ name: 'shell' }]));
    await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 4));
    expect(fetchSpy.mock.calls.filter((c) => c[0] === sql).length - before).toBe(1);
  });

  it('does not keep a result read before a change that arrived while it was running', async () => {
    const sql = 'SELECT name FROM folders ORDER BY name';
    const realGetAll = db.database.getAll.bind(db.database);
    let holdNext = false;
    let release: () => void = () => {};
    vi.spyOn(db.database, 'getAll').mockImplementation(
      async (statement: string, params?: unknown[]) => {
        const rows = await realGetAll(statement, params);
        if (statement === sql && holdNext) {
          holdNext = false;
          await new Promise<void>((r) => (release = r));
        }
        return rows as never;
      },
    );
    const { result } = renderHook(() => useLiveQuery(['folders'], sql, []), { wrapper });
    await waitFor(() => expect(result.current.data).toEqual([]));
    await new Promise((r) => setTimeout(r, 50));

    // A refresh reads the table, then a change lands before that read is delivered.
    holdNext = true;
    await act(async () => {
      void queryClient.invalidateQueries({ queryKey: ['folders'] });
      await new Promise((r) => setTimeout(r, 10));
      await db.database.execute('INSERT INTO folders (id, name) VALUES (?, ?)', ['f1', 'Work']);
      await new Promise((r) => setTimeout(r, LIVE_QUERY_THROTTLE_MS * 2));
      release();
    });
    await waitFor(() => expect(result.current.data).toEqual([{ name: 'Work' }]));
  });
});
