// Test-only: the library the snippet and fragment write tests start from, and how they read it.
import { vi } from 'vitest';
import { notify } from '@/kit/notify';
import type { SnippetWritesContext } from '../libraryWriteSteps';
import { clearQueue, insertRow, openLibraryHarness, type LibraryHarness } from './libraryHarness';

export const ISO_UTC_MS = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;
export const OLD_TIME = '2025-01-01T00:00:00.000Z';

type Outcome<R> = { result: R } | { error: unknown };

export const settle = <R>(write: Promise<R>): Promise<Outcome<R>> =>
  write.then(
    (result) => ({ result }),
    (error: unknown) => ({ error }),
  );

export function resultOf<R>(outcome: Outcome<R>): R {
  if ('error' in outcome) throw new Error(`write failed: ${String(outcome.error)}`);
  return outcome.result;
}

export interface StoredSnippet {
  id: string;
  title: string | null;
  description: string | null;
  folder_id: string | null;
  tags: string | null;
  status: string | null;
  context: string | null;
  is_favorite: number | null;
  is_shared: number | null;
  created_at: string | null;
  updated_at: string | null;
  user_id: string | null;
}

export const storedSnippet = (h: LibraryHarness, id: string) =>
  h.db.database.getOptional<StoredSnippet>('SELECT * FROM snippets WHERE id = ?', [id]);

export const storedFragments = (h: LibraryHarness, snippetId: string) =>
  h.db.database.getAll<Record<string, unknown>>(
    'SELECT * FROM fragments WHERE snippet_id = ? ORDER BY order_index',
    [snippetId],
  );

/**
 * Snippet `s1` with fragments `f0` (position 0) and `f5` (position 5), last changed at
 * `OLD_TIME`, nothing queued for upload and no notice shown yet (notices mocked by the caller).
 */
export async function openWritesLibrary(): Promise<LibraryHarness> {
  vi.mocked(notify.success).mockClear();
  vi.mocked(notify.error).mockClear();
  const h = await openLibraryHarness();
  await insertRow(h, 'snippets', {
    id: 's1',
    title: 'One',
    description: 'd',
    tags: '["t1"]',
    status: 'active',
    is_favorite: 0,
    is_shared: 0,
    created_at: OLD_TIME,
    updated_at: OLD_TIME,
  });
  await insertRow(h, 'fragments', {
    id: 'f0',
    snippet_id: 's1',
    title: 'a',
    content: 'x',
    language: 'bash',
    order_index: 0,
  });
  await insertRow(h, 'fragments', {
    id: 'f5',
    snippet_id: 's1',
    title: 'b',
    content: 'y',
    language: 'bash',
    order_index: 5,
  });
  await clearQueue(h);
  return h;
}

export const writesContext = (h: LibraryHarness): SnippetWritesContext => ({
  database: h.db.database,
  connector: h.connector,
  queryClient: h.queryClient,
  store: h.store,
});
