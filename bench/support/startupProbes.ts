// What the start-up benchmark reads off a page: the start-up marks, the main-list statement run
// directly, when the list first held the whole library, the sync status, the engine's heap and the
// sign-in form's first showing.
import type { Page } from 'playwright-core';
import { MAIN_LIST_SQL } from '../../web/data/snippetStatement';
import { eventually } from '../../e2e/support/standIn';

// Named functions inside page.evaluate would pick up the runner's name helpers: poll from here.
async function markTime(page: Page, name: string): Promise<number> {
  return eventually(
    () => page.evaluate((mark) => performance.getEntriesByName(mark)[0]?.startTime ?? -1, name),
    (time) => time >= 0,
    120_000,
  );
}

export async function startupTimes(page: Page) {
  return {
    ready: await markTime(page, 'tavrin:database-ready'),
    firstQuery: await markTime(page, 'tavrin:first-live-query'),
  };
}

export async function directStatement(page: Page): Promise<number> {
  return page.evaluate(async (sql) => {
    const hooks = (
      globalThis as unknown as {
        __TAVRIN_TEST_HOOKS__: { database: { getAll(s: string): Promise<unknown[]> } };
      }
    ).__TAVRIN_TEST_HOOKS__;
    const started = performance.now();
    await hooks.database.getAll(sql);
    return performance.now() - started;
  }, MAIN_LIST_SQL);
}

/**
 * When the main list first held the whole library (what the list screen shows), and when its
 * records first carried their fragments' content too (what a search over content needs).
 */
export async function firstFullList(
  page: Page,
  size: number,
): Promise<{ list: number; content: number }> {
  return page.evaluate(async (expected) => {
    let list = -1;
    for (;;) {
      const hooks = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__?: { queryClient: { getQueryData(key: unknown[]): unknown } };
        }
      ).__TAVRIN_TEST_HOOKS__;
      const rows = hooks?.queryClient.getQueryData(['snippets']) as
        { fragments?: unknown }[] | undefined;
      if (rows?.length === expected) {
        if (list < 0) list = performance.now();
        // Fragments come as JSON text or as records, depending on the build.
        if (rows.every((row) => row.fragments !== null && row.fragments !== undefined))
          return { list, content: performance.now() };
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }, size);
}

interface SyncStatusSample {
  downloaded: number;
  total: number;
  hasSynced: boolean;
}

export function syncStatus(page: Page): Promise<SyncStatusSample | null> {
  return page
    .evaluate(() => {
      const database = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__?: {
            database: {
              currentStatus: {
                hasSynced?: boolean;
                downloadProgress: {
                  downloadedOperations: number;
                  totalOperations: number;
                } | null;
              };
            };
          };
        }
      ).__TAVRIN_TEST_HOOKS__?.database;
      if (!database) return null;
      const status = database.currentStatus;
      return {
        downloaded: status.downloadProgress?.downloadedOperations ?? 0,
        total: status.downloadProgress?.totalOperations ?? 0,
        hasSynced: status.hasSynced === true,
      };
    })
    .catch(() => null);
}

/**
 * Keeps the WebAssembly memories the page creates, so the engine's heap can be read off. Given
 * as text: the runner would add its own name helpers to a function's source.
 */
export const WATCH_WASM_MEMORY = `(() => {
  const memories = new Set();
  const keep = (imports, instance) => {
    for (const value of Object.values(instance.exports))
      if (value instanceof WebAssembly.Memory) memories.add(value);
    for (const module of Object.values(imports ?? {}))
      for (const value of Object.values(module ?? {}))
        if (value instanceof WebAssembly.Memory) memories.add(value);
  };
  const instantiate = WebAssembly.instantiate.bind(WebAssembly);
  WebAssembly.instantiate = async (source, imports) => {
    const result = await instantiate(source, imports);
    keep(imports, 'instance' in result ? result.instance : result);
    return result;
  };
  const instantiateStreaming = WebAssembly.instantiateStreaming.bind(WebAssembly);
  WebAssembly.instantiateStreaming = async (source, imports) => {
    const result = await instantiateStreaming(source, imports);
    keep(imports, result.instance);
    return result;
  };
  globalThis.__wasmHeapMB = () =>
    [...memories].reduce((sum, memory) => sum + memory.buffer.byteLength, 0) / 1e6;
})();`;

/** Notes when the sign-in form first shows (its e-mail field), from the start of each navigation. */
export const WATCH_SIGN_IN_FORM = `(() => {
  const seen = () => {
    if (globalThis.__signInFormAt === undefined && document.querySelector('input[type="email"]'))
      globalThis.__signInFormAt = performance.now();
  };
  new MutationObserver(seen).observe(document, { childList: true, subtree: true });
})();`;

/** Navigation to the sign-in form, and the kilobytes of script the page had fetched by then. */
export async function signInForm(page: Page, baseUrl: string) {
  await page.goto(`${baseUrl}/auth`, { waitUntil: 'commit' });
  const shown = await eventually(
    () =>
      page
        .evaluate(() => (globalThis as unknown as { __signInFormAt?: number }).__signInFormAt ?? -1)
        .catch(() => -1),
    (time) => time >= 0,
    120_000,
  );
  const scriptKB = await page.evaluate(
    (before) =>
      (performance.getEntriesByType('resource') as PerformanceResourceTiming[])
        .filter((entry) => entry.initiatorType === 'script' || entry.name.endsWith('.js'))
        .filter((entry) => entry.responseEnd <= before)
        .reduce((sum, entry) => sum + entry.decodedBodySize, 0) / 1024,
    shown,
  );
  return { shown, scriptKB };
}

export const wasmHeapMB = (page: Page) =>
  page.evaluate(
    () => (globalThis as unknown as { __wasmHeapMB?: () => number }).__wasmHeapMB?.() ?? 0,
  );
