// Test-only: renders the library hooks over a real local database, a query cache with the
// application's defaults, a jotai store of their own and a signed-in (or signed-out) connector.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, renderHook, waitFor } from '@testing-library/react';
import { createStore, Provider as AtomProvider } from 'jotai';
import type { ReactNode } from 'react';
import { expect } from 'vitest';
import type { BackendConnector } from '@/store/BackendConnector';
import { BackendConnectorContext, PowerSyncContext } from '@/store/powerSyncContext';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';

export const OWNER_ID = 'user-1';

export interface LibraryHarness {
  db: TestDatabase;
  queryClient: QueryClient;
  store: ReturnType<typeof createStore>;
  connector: BackendConnector;
  signOut(): void;
  render<T>(hook: () => T): ReturnType<typeof renderHook<T, unknown>>;
  /** The upload queue: one entry per written row, with the local transaction it belongs to. */
  queue(): Promise<QueuedEntry[]>;
  close(): Promise<void>;
}

export interface QueuedEntry {
  txId: number;
  op: 'PUT' | 'PATCH' | 'DELETE';
  type: string;
  id: string;
  data: Record<string, unknown> | undefined;
}

export async function openLibraryHarness(): Promise<LibraryHarness> {
  const db = await openTestDatabase();
  const queryClient = new QueryClient({
    defaultOptions: {
      queries: {
        staleTime: 300_000,
        refetchOnWindowFocus: false,
        networkMode: 'always',
        // A test reads a hook's result after its render, where the query cannot see what is read:
        // left to its default, a list would not render again for a change to a field the test had
        // not read yet (the fragments a list receives after its rows), and the test would wait on
        // a result that stays as it was.
        notifyOnChangeProps: 'all',
      },
      mutations: { networkMode: 'always' },
    },
  });
  const store = createStore();
  const connector = {
    currentSession: { user: { id: OWNER_ID } },
    // Nothing is uploaded here.
    holdUploads: () => () => {},
  } as unknown as BackendConnector;
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={queryClient}>
      <AtomProvider store={store}>
        <PowerSyncContext.Provider value={db.database}>
          <BackendConnectorContext.Provider value={connector}>
            {children}
          </BackendConnectorContext.Provider>
        </PowerSyncContext.Provider>
      </AtomProvider>
    </QueryClientProvider>
  );
  return {
    db,
    queryClient,
    store,
    connector,
    signOut() {
      connector.currentSession = null;
    },
    render: (hook) => renderHook(hook, { wrapper }),
    async queue() {
      const rows = await db.database.getAll<{ tx_id: number; data: string }>(
        'SELECT tx_id, data FROM ps_crud ORDER BY id',
      );
      return rows.map((row) => {
        const entry = JSON.parse(row.data) as {
          op: QueuedEntry['op'];
          type: string;
          id: string;
          data?: Record<string, unknown>;
        };
        return { txId: row.tx_id, op: entry.op, type: entry.type, id: entry.id, data: entry.data };
      });
    },
    async close() {
      // Unmount first so no hook reaches for the database once it is closed.
      cleanup();
      // Reads and writes already started (refetches, a write's last steps) finish against the
      // open database.
      await waitFor(() => expect(queryClient.isFetching() + queryClient.isMutating()).toBe(0));
      queryClient.clear();
      await db.close();
    },
  };
}

/** Clears the upload queue so a test sees only the writes it makes itself. */
export async function clearQueue(harness: LibraryHarness): Promise<void> {
  await harness.db.database.execute('DELETE FROM ps_crud');
}

type Row = Record<string, string | number | null | undefined>;

/** Writes a row straight into a table, as the sync stream would deliver it. */
export async function insertRow(harness: LibraryHarness, table: string, row: Row): Promise<void> {
  const columns = Object.keys(row);
  await harness.db.database.execute(
    `INSERT INTO ${table} (${columns.join(', ')}) VALUES (${columns.map(() => '?').join(', ')})`,
    columns.map((column) => row[column] ?? null),
  );
}
