// The list statement measured on its own, outside any hook: its parts, its cold start, reads by
// id and the engine's memory.
import { MAIN_LIST_SQL } from '@/data/snippetStatement';
import type { SnippetStatementRow } from '@/data/snippetTypes';
import { toSnippet } from '@/data/toSnippet';
import { database, originalGetAll, sleep } from './timedDatabase';
import { wasmHeapMB } from './wasmMemory';

/** The bare main-list statement and the record conversion, timed apart. */
export async function measureList(runs: number) {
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
export async function measureBreakdown(cacheKb?: number) {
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

/** The file's layout and what the engine holds in memory. */
export async function storage() {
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
export async function measureColdSplit() {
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
export async function measureThreshold(counts: number[]) {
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
