// Benchmark page: the app's own local database (engine in the page), live queries and hooks,
// driven from bench/snippet-list.ts through window.__bench. The same page is built against the
// baseline sources and the current ones, so it uses only what both offer.
import { wasmHeapMB } from './wasmMemory';
import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import { MAIN_LIST_SQL } from '@/data/snippetStatement';
import type { Snippet, SnippetStatementRow } from '@/data/snippetTypes';
import { toSnippet } from '@/data/toSnippet';
import { useSnippets, type UseSnippetsResult } from '@/data/useSnippets';
import { createQueryClient } from '@/app/queryClient';
import { createLocalDatabase } from '@/store/localDatabase';
import { PowerSyncContext } from '@/store/powerSyncContext';
import { watchMainThread } from '../support/mainThreadWatch';

const database = createLocalDatabase();
const queryClient = createQueryClient();

interface StatementRun {
  label: string;
  startedAt: number;
  ms: number;
  rows: number;
}

// Every statement the page runs, timed where it enters the database.
const statementLog: StatementRun[] = [];
const originalGetAll = database.getAll.bind(database);
function labelOf(sql: string): string {
  if (sql.startsWith('EXPLAIN')) return 'explain';
  const lists = sql.match(/ AS passes_filter_\d+/g)?.length;
  if (lists) return `changed snippets for ${lists} lists`;
  const where = /FROM snippets s WHERE (.*?)(?: ORDER BY|$)/.exec(sql)?.[1];
  if (!where) return sql.slice(0, 40);
  const byIds = where.includes('json_each(?)') ? ' by id' : '';
  if (where.includes("status != 'trash'")) return `main list${byIds}`;
  if (where.includes('is_favorite = 1')) return `favourites${byIds}`;
  if (where.includes('is_shared = 1')) return `shared${byIds}`;
  if (where.includes('status = ?')) return `trash${byIds}`;
  if (where.includes('folder_id = ?')) return `folder${byIds}`;
  if (where.includes('tag.value IN')) return `tag${byIds}`;
  return where.slice(0, 40);
}
database.getAll = (async (sql: string, parameters?: unknown[]) => {
  const startedAt = performance.now();
  const rows = await originalGetAll(sql, parameters);
  statementLog.push({
    label: labelOf(sql),
    startedAt,
    ms: performance.now() - startedAt,
    rows: rows.length,
  });
  return rows;
}) as typeof database.getAll;
const originalExecute = database.execute.bind(database);
database.execute = (async (sql: string, parameters?: unknown[]) => {
  const startedAt = performance.now();
  const result = await originalExecute(sql, parameters);
  statementLog.push({
    label: sql.startsWith('UPDATE fragments') ? 'write' : sql.slice(0, 30),
    startedAt,
    ms: performance.now() - startedAt,
    rows: result.rowsAffected ?? 0,
  });
  return result;
}) as typeof database.execute;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function countSnippets(): Promise<number> {
  const [row] = await originalGetAll<{ n: number }>('SELECT count(*) AS n FROM snippets');
  return row?.n ?? 0;
}

/**
 * Grows the library to `total` snippets of three 2 KB fragments each. Rows go straight into the
 * sync layer's row tables, as the sync stream delivers them, so nothing lands in the upload queue.
 */
async function seedTo(total: number): Promise<{ snippets: number; ms: number }> {
  await database.waitForReady();
  const started = performance.now();
  const batch = 1000;
  for (let from = (await countSnippets()) + 1; from <= total; from += batch) {
    const to = Math.min(total, from + batch - 1);
    await database.writeTransaction(async (tx) => {
      const sequence =
        'WITH RECURSIVE seq(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM seq WHERE n < ?)';
      await tx.execute(
        `${sequence} INSERT INTO ps_data__snippets (id, data) SELECT 'snippet-' || n, json_object(
          'title', 'Snippet ' || n, 'description', 'What snippet ' || n || ' does', 'folder_id', 'folder-' || (n % 10),
          'tags', json_array('tag-' || (n % 20), 'tag-' || ((n + 7) % 20)), 'context', NULL,
          'created_at', strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + n, 'unixepoch'),
          'updated_at', strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + n, 'unixepoch'),
          'user_id', 'bench-user', 'status', 'active', 'is_favorite', CASE WHEN n % 50 = 0 THEN 1 ELSE 0 END,
          'is_shared', CASE WHEN n % 100 = 0 THEN 1 ELSE 0 END) FROM seq`,
        [from, to],
      );
      await tx.execute(
        `${sequence}, part(p) AS (VALUES (0), (1), (2))
         INSERT INTO ps_data__fragments (id, data) SELECT 'fragment-' || n || '-' || p, json_object(
          'snippet_id', 'snippet-' || n, 'title', 'Part ' || p, 'content', hex(randomblob(1024)),
          'language', 'typescript', 'order_index', p, 'created_at', NULL, 'updated_at', NULL,
          'user_id', 'bench-user') FROM seq, part`,
        [from, to],
      );
    });
  }
  const [tags] = await originalGetAll<{ n: number }>('SELECT count(*) AS n FROM tags');
  if (!tags?.n) {
    await database.writeTransaction(async (tx) => {
      await tx.execute(
        `WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < 19)
         INSERT INTO ps_data__tags (id, data) SELECT 'tag-' || n, json_object('name', 'tag ' || n, 'color', 'bg-blue-200', 'user_id', 'bench-user') FROM seq`,
      );
    });
  }
  return { snippets: await countSnippets(), ms: performance.now() - started };
}

/** The bare main-list statement and the record conversion, timed apart. */
async function measureList(runs: number) {
  await database.waitForReady();
  const results: { statementMs: number; toSnippetMs: number; rows: number; jsonMB: number }[] = [];
  for (let run = 0; run < runs; run += 1) {
    const started = performance.now();
    const rows = await originalGetAll<SnippetStatementRow>(MAIN_LIST_SQL);
    const fetched = performance.now();
    const snippets = rows.map(toSnippet);
    const converted = performance.now();
    let jsonChars = 0;
    for (const row of rows) jsonChars += (row.fragments?.length ?? 0) + (row.tags?.length ?? 0);
    if (snippets.length !== rows.length) throw new Error('conversion lost rows');
    // The computed `tags` column must win over the stored id array of the same name.
    if (snippets.some((snippet) => snippet.tags.some((tag) => typeof tag?.name !== 'string'))) {
      throw new Error('stored tag ids came through instead of tag records');
    }
    results.push({
      statementMs: fetched - started,
      toSnippetMs: converted - fetched,
      rows: rows.length,
      jsonMB: jsonChars / 1e6,
    });
    await sleep(200);
  }
  return results;
}

const BREAKDOWN: [string, string][] = [
  [
    'snippet rows only',
    "SELECT s.* FROM snippets s WHERE s.status != 'trash' ORDER BY updated_at DESC",
  ],
  [
    'snippet rows + tags',
    MAIN_LIST_SQL.replace(
      /, \(SELECT json_group_array\(json_object\('id', f\.id.*\) as fragments/,
      '',
    ),
  ],
  [
    'full statement, fragments without content',
    MAIN_LIST_SQL.replace("'content', f.content, ", ''),
  ],
  ['full statement', MAIN_LIST_SQL],
  [
    'every fragment read once (no snippet join)',
    'SELECT id, snippet_id, title, content, language, order_index FROM fragments',
  ],
];

/** Where the statement's time goes: parts of it, with the page cache as set and the file size. */
async function measureBreakdown(cacheKb?: number) {
  await database.waitForReady();
  if (cacheKb) await database.execute(`PRAGMA cache_size = -${Math.floor(cacheKb)}`);
  const [pages] = await originalGetAll<{ page_count: number }>('PRAGMA page_count');
  const [size] = await originalGetAll<{ page_size: number }>('PRAGMA page_size');
  const [cache] = await originalGetAll<{ cache_size: number }>('PRAGMA cache_size');
  const parts: { part: string; ms: number; rows: number }[] = [];
  for (const [part, sql] of BREAKDOWN) {
    // One run to fill the cache as far as it goes, then the median of three timed ones.
    await originalGetAll(sql);
    const times: number[] = [];
    let rows = 0;
    for (let run = 0; run < 3; run += 1) {
      const started = performance.now();
      rows = (await originalGetAll(sql)).length;
      times.push(performance.now() - started);
      await sleep(100);
    }
    parts.push({ part, ms: times.sort((a, b) => a - b)[1]!, rows });
  }
  return {
    fileMB: ((pages?.page_count ?? 0) * (size?.page_size ?? 0)) / 1e6,
    cacheSize: cache?.cache_size,
    parts,
  };
}

let library: UseSnippetsResult | null = null;
let onListCommitted: ((snippets: Snippet[]) => void) | null = null;

/** The lists the list screen keeps live at once: main, favourites, shared, trash, a folder, a tag. */
function Probe() {
  const result = useSnippets();
  const trash = result.getSnippetsByStatus('trash');
  const folder = result.getSnippetsByFolder('folder-1');
  const tag = result.getSnippetsByTags(['tag-1']);
  useEffect(() => {
    library = result;
  });
  useEffect(() => {
    onListCommitted?.(result.snippets);
  }, [result.snippets]);
  return (
    <div id="count">
      {result.snippets.length} {trash.data?.length} {folder.data?.length} {tag.data?.length}
    </div>
  );
}

const pageParameters = new URLSearchParams(location.search);
let mounted = false;
let firstListAt: number | null = null;
// When the committed list first carried its fragments (every benchmark snippet has three).
let firstContentAt: number | null = null;

function mount() {
  if (mounted) return;
  mounted = true;
  createRoot(document.getElementById('root')!).render(
    <QueryClientProvider client={queryClient}>
      <PowerSyncContext.Provider value={database}>
        <Probe />
      </PowerSyncContext.Provider>
    </QueryClientProvider>,
  );
}

// "?mount=<n>": the list mounts as the page loads, as the app's does, and the time from the
// navigation to the committed list of n snippets is kept.
const expectedOnLoad = Number(pageParameters.get('mount') ?? 0);
if (expectedOnLoad > 0) {
  onListCommitted = (snippets) => {
    if (snippets.length !== expectedOnLoad) return;
    firstListAt ??= performance.now();
    if (firstContentAt === null && snippets.every((snippet) => snippet.fragments.length > 0))
      firstContentAt = performance.now();
  };
  mount();
}

async function mountList(expected: number): Promise<number> {
  const started = performance.now();
  const seen = new Promise<void>((resolve) => {
    onListCommitted = (snippets) => {
      if (snippets.length === expected) resolve();
    };
  });
  mount();
  await seen;
  return performance.now() - started;
}

async function firstListAfterLoad(): Promise<number> {
  while (firstListAt === null) await sleep(20);
  return firstListAt;
}

async function firstContentAfterLoad(): Promise<number> {
  while (firstContentAt === null) await sleep(20);
  return firstContentAt;
}

async function waitUntilIdle(quietMs: number) {
  let quietSince = performance.now();
  while (performance.now() - quietSince < quietMs) {
    await sleep(10);
    if (queryClient.isFetching() > 0) quietSince = performance.now();
  }
}

/** One fragment edit through the hook, until the refreshed main list is committed, and after. */
async function measureUpdate(round: number) {
  if (!library) throw new Error('list not mounted');
  await waitUntilIdle(1000);
  const target = library.snippets[0]!;
  const fragment = target.fragments[1]!;
  const content = `edited ${round} ${'y'.repeat(2000)}`;
  statementLog.length = 0;
  const watcher = watchMainThread();
  const started = performance.now();
  const refreshed = new Promise<number>((resolve) => {
    onListCommitted = (snippets) => {
      if (snippets[0]?.fragments[1]?.content === content) resolve(performance.now());
    };
  });
  library.updateFragment.mutate({ id: fragment.id, snippetId: target.id, content });
  const refreshedAt = await refreshed;
  await waitUntilIdle(300);
  const settledAt = performance.now() - 300;
  const thread = watcher.stop();
  const reads = statementLog.filter((run) => run.label !== 'explain' && run.label !== 'write');
  return {
    refreshMs: refreshedAt - started,
    settledMs: settledAt - started,
    writeMs: statementLog.find((run) => run.label === 'write')?.ms ?? 0,
    ...thread,
    statements: reads.map((run) => ({
      label: run.label,
      atMs: Math.round(run.startedAt - started),
      ms: Math.round(run.ms),
      rows: run.rows,
    })),
  };
}

/** The file's layout and what the engine holds in memory. */
async function storage() {
  const [pages] = await originalGetAll<{ page_count: number }>('PRAGMA page_count');
  const [size] = await originalGetAll<{ page_size: number }>('PRAGMA page_size');
  const [cache] = await originalGetAll<{ cache_size: number }>('PRAGMA cache_size');
  const cacheSize = cache?.cache_size ?? 0;
  return {
    pageSize: size?.page_size ?? 0,
    fileMB: ((pages?.page_count ?? 0) * (size?.page_size ?? 0)) / 1e6,
    // Negative: KiB; positive: pages.
    cacheLimitMB: (cacheSize < 0 ? -cacheSize * 1024 : cacheSize * (size?.page_size ?? 0)) / 1e6,
    wasmHeapMB: wasmHeapMB(),
  };
}

/**
 * Straight after a reload: the list statement without the fragments column (what a list that
 * shows no fragment text needs), then the whole statement, whose fragment pages are still cold.
 */
async function measureColdSplit() {
  await database.waitForReady();
  const withoutFragments = MAIN_LIST_SQL.replace(
    /, \(SELECT json_group_array\(json_object\('id', f\.id.*\) as fragments/,
    '',
  );
  let started = performance.now();
  await originalGetAll(withoutFragments);
  const withoutFragmentsMs = performance.now() - started;
  started = performance.now();
  await originalGetAll(MAIN_LIST_SQL);
  return { withoutFragmentsMs, wholeMs: performance.now() - started };
}

/** Reading k snippets by id against one full read of the main list, to place the threshold. */
async function measureThreshold(counts: number[]) {
  await database.waitForReady();
  const restricted = MAIN_LIST_SQL.replace(
    "WHERE s.status != 'trash'",
    "WHERE (s.status != 'trash') AND s.id IN (SELECT value FROM json_each(?))",
  );
  const all = (await originalGetAll<{ id: string }>('SELECT id FROM snippets')).map((r) => r.id);
  const time = async (sql: string, parameters: unknown[]) => {
    const times: number[] = [];
    for (let run = 0; run < 2; run += 1) {
      const started = performance.now();
      await originalGetAll(sql, parameters);
      times.push(performance.now() - started);
    }
    return Math.min(...times);
  };
  const fullMs = await time(MAIN_LIST_SQL, []);
  const results: { ids: number; ms: number }[] = [];
  for (const count of counts) {
    const ids = [...all].sort(() => Math.random() - 0.5).slice(0, count);
    results.push({ ids: count, ms: await time(restricted, [JSON.stringify(ids)]) });
  }
  return { fullMs, results };
}

declare global {
  var __bench: {
    seedTo: typeof seedTo;
    measureList: typeof measureList;
    mountList: typeof mountList;
    firstListAfterLoad: typeof firstListAfterLoad;
    firstContentAfterLoad: typeof firstContentAfterLoad;
    measureUpdate: typeof measureUpdate;
    measureBreakdown: typeof measureBreakdown;
    measureThreshold: typeof measureThreshold;
    measureColdSplit: typeof measureColdSplit;
    storage: typeof storage;
    memoryMB: () => number | null;
  };
}

globalThis.__bench = {
  seedTo,
  measureList,
  mountList,
  firstListAfterLoad,
  firstContentAfterLoad,
  measureUpdate,
  measureBreakdown,
  measureThreshold,
  measureColdSplit,
  storage,
  memoryMB: () => {
    const memory = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
    return memory ? memory.usedJSHeapSize / 1e6 : null;
  },
};
