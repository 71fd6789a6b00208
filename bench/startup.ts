// Benchmark (not a test): page start-up of the built app in headless Chromium against the
// stand-in backend, for the baseline commit's build and the current one side by side (each on
// its own stand-in and origin). For each library size it prints the first sync of a new device,
// the time from navigation to the local database being ready, to the first live-query result and
// to the main list holding the whole library and to it holding the fragments' text too (the
// search needs it) beside the storage's floor for that (the blocks the reload read, read again
// straight from IndexedDB in batches one after another, and in small requests four under way),
// the main-list statement that looks each snippet's fragments up run directly, the
// database file's page size and size, and, once the session is gone, the time from navigation to
// the sign-in form with the scripts the page had loaded by then, and last the clearing of the
// local data that sign-out does, with the time until the database answers again. The first sync
// is split into the download (until the stream has delivered every operation) and the
// checkpoint's validation and copy into the row tables after it. Variants other than the
// baseline are the current sources built with other storage costs (page size, page cache); each
// figure comes with the machine's load average.
//
//   npx tsx bench/startup.ts [--sizes=1000,10000] [--rounds=3] [--baseline=<commit>] [--profile]
//                            [--read-order=<directory>]
//                            [--variants=baseline,new,cache128,cache256,page32,page64,syncNormal,exclusive,
//                                       noReadAhead]
import { mkdirSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { pageSql, signInByStorage } from '../e2e/support/appPage';
import { launchBrowser, openPage } from '../e2e/support/browser';
import { eventually, StandIn } from '../e2e/support/standIn';
import { startStandInOnAnyPort, stopStandIn } from '../e2e/support/standInServer';
import { baselineTree, DEFAULT_BASELINE, repoRoot } from './baselineSources';
import { buildApp } from './support/buildApp';
import { seedLibrary } from './support/seededLibrary';
import { benchArgs, median } from './support/benchArgs';
import { topFunctions } from './support/cpuProfile';
import {
  directStatement,
  firstFullList,
  signInForm,
  startupTimes,
  syncStatus,
  WATCH_SIGN_IN_FORM,
  WATCH_WASM_MEMORY,
  wasmHeapMB,
} from './support/startupProbes';
import {
  freezePageReads,
  pageReadOrder,
  rawReadOfNotedPages,
  WATCH_PAGE_READS,
} from './support/rawPageReads';

const args = benchArgs();
const sizes = (args.get('sizes') ?? '1000,10000').split(',').map(Number);
const rounds = Number(args.get('rounds') ?? 3);
const baselineCommit = args.get('baseline') || DEFAULT_BASELINE;
// A directory to write each reload's block reads to, in the order made (one JSON file per reload).
const readOrderDir = args.get('read-order');
// Prints where the main thread spent its time from the first reload until searchable.
const profile = args.has('profile');

/** The current sources built with other storage costs than the defaults. */
const STORAGE_VARIANTS: Record<string, Record<string, string>> = {
  new: {},
  cache128: { VITE_DATABASE_CACHE_KB: String(128 * 1024) },
  cache256: { VITE_DATABASE_CACHE_KB: String(256 * 1024) },
  page32: { VITE_DATABASE_PAGE_SIZE: '32768' },
  page64: { VITE_DATABASE_PAGE_SIZE: '65536' },
  syncNormal: { VITE_DATABASE_SYNCHRONOUS: 'normal' },
  exclusive: { VITE_DATABASE_LOCKING: 'exclusive' },
  noReadAhead: { VITE_DATABASE_READ_AHEAD: 'off' },
};
const variantNames = (args.get('variants') ?? 'baseline,new').split(',');
for (const name of variantNames) {
  if (name !== 'baseline' && !(name in STORAGE_VARIANTS))
    throw new Error(
      `unknown variant ${name}; known: baseline, ${Object.keys(STORAGE_VARIANTS).join(', ')}`,
    );
}
const load = () => loadavg()[0]!.toFixed(1);
/** The page's database file, which names its IndexedDB database too. */
const DATABASE_FILE_NAME = 'tavrin3.db';

const round = (value: number) => Math.round(value);

interface Variant {
  name: string;
  baseUrl: string;
  standIn: StandIn;
}

async function measure(browser: Browser, variant: Variant, size: number) {
  const { baseUrl, standIn } = variant;
  await standIn.reset();
  const seeded = await seedLibrary(standIn, size, `bench-${size}@example.com`);
  const { page } = await openPage(browser);
  await page.addInitScript(WATCH_WASM_MEMORY);
  await page.addInitScript(WATCH_SIGN_IN_FORM);
  await page.addInitScript(WATCH_PAGE_READS);
  await signInByStorage(page, baseUrl, seeded);
  const syncLoad = load();
  const syncStarted = Date.now();
  await page.goto(`${baseUrl}/app`);
  // Every operation downloaded, then the checkpoint applied: sampled from the sync status.
  let firstOpAt = 0;
  let downloadedAt = 0;
  let syncedAt = 0;
  while (Date.now() - syncStarted < 900_000) {
    const status = await syncStatus(page);
    if (!firstOpAt && status && status.downloaded > 0) firstOpAt = Date.now();
    if (!downloadedAt && status && status.total > 0 && status.downloaded >= status.total)
      downloadedAt = Date.now();
    if (status?.hasSynced) {
      syncedAt = Date.now();
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await eventually(
    async () =>
      (await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM fragments'))[0]?.n ?? 0,
    (n) => n === size * 3,
    600_000,
  );
  const firstSync = Date.now() - syncStarted;
  const download = (downloadedAt || syncedAt || Date.now()) - syncStarted;
  const beforeFirstOp = (firstOpAt || downloadedAt || syncedAt || Date.now()) - syncStarted;
  const heapAfterSync = await wasmHeapMB(page);
  const ready: number[] = [];
  const firstQuery: number[] = [];
  const firstList: number[] = [];
  const firstContent: number[] = [];
  const direct: number[] = [];
  const rawRead: number[] = [];
  const rawParallel: number[] = [];
  const rawMB: number[] = [];
  const waited: number[] = [];
  const reloadLoads: string[] = [];
  const [{ page_size: pageSize } = { page_size: 0 }] = await pageSql<{ page_size: number }>(
    page,
    'SELECT page_size FROM pragma_page_size',
  );
  for (let run = 0; run < rounds; run += 1) {
    // A reload while a write is still committing leaves the next open a clean-up to do first;
    // a person reopens the app later than that.
    await new Promise((resolve) => setTimeout(resolve, 3000));
    reloadLoads.push(load());
    const session = profile && run === 0 ? await page.context().newCDPSession(page) : undefined;
    if (session) {
      await session.send('Profiler.enable');
      await session.send('Profiler.setSamplingInterval', { interval: 500 });
      await session.send('Profiler.start');
    }
    await page.reload();
    const times = await startupTimes(page);
    ready.push(times.ready);
    firstQuery.push(times.firstQuery);
    const list = await firstFullList(page, size);
    if (session) {
      const { profile: result } = await session.send('Profiler.stop');
      console.log(`  [${variant.name}] main thread self time until searchable, ${size} snippets:`);
      for (const line of topFunctions(result as never, 25)) console.log(`    ${line}`);
    }
    await freezePageReads(page);
    if (readOrderDir)
      writeFileSync(
        join(readOrderDir, `${variant.name}-${size}-${run + 1}.json`),
        JSON.stringify(await pageReadOrder(page)),
      );
    firstList.push(list.list);
    firstContent.push(list.content);
    // The same blocks read again straight from IndexedDB, in batches: what the storage itself
    // needs to hand over everything the reload read.
    const raw = await rawReadOfNotedPages(page, DATABASE_FILE_NAME, pageSize);
    rawRead.push(raw.ms);
    rawMB.push(raw.mb);
    // The same blocks in small requests several under way, as the read-ahead now asks for them.
    const parallel = await rawReadOfNotedPages(page, DATABASE_FILE_NAME, pageSize, {
      batch: 8,
      inFlight: 4,
    });
    rawParallel.push(parallel.ms);
    waited.push(raw.waitedMs);
    direct.push(await directStatement(page));
    console.log(
      `  [${variant.name}] reload ${run + 1}: ready ${round(times.ready)} ms, list ${round(list.list)} ms, ` +
        `with content ${round(list.content)} ms; ${raw.pageGets} block reads and ${raw.runGets} run reads of ${raw.blocks} blocks (${raw.mb.toFixed(1)} MB) ` +
        `read raw in batches ${round(raw.ms)} ms (${round(parallel.ms)} ms in parts of 8, 4 under way); the reload waited ${round(raw.waitedMs)} ms on them (load average ${reloadLoads[run]})`,
    );
  }
  const heapAfterReload = await wasmHeapMB(page);
  // A visitor on this device: the library stays in the local database, the session is gone.
  await page.evaluate(() => localStorage.removeItem('tavrin_auth_token'));
  const formShown: number[] = [];
  const formScriptKB: number[] = [];
  for (let run = 0; run < rounds; run += 1) {
    const form = await signInForm(page, baseUrl);
    formShown.push(form.shown);
    formScriptKB.push(form.scriptKB);
    console.log(
      `  [${variant.name}] sign-in form ${run + 1}: ${round(form.shown)} ms, ${round(form.scriptKB)} KB of script (load average ${load()})`,
    );
  }
  const [layout] = await pageSql<{ page_size: number; page_count: number }>(
    page,
    'SELECT page_size, page_count FROM pragma_page_size, pragma_page_count',
  );
  // What sign-out does to the local data: every synced row and the queue gone. Then how long
  // until the database answers again (a statement waits for the file made anew, if it is).
  const { clearMs, reopenMs } = await page.evaluate(async () => {
    const database = (
      globalThis as unknown as {
        __TAVRIN_TEST_HOOKS__: {
          database: { disconnectAndClear(): Promise<void>; getAll(sql: string): Promise<unknown> };
        };
      }
    ).__TAVRIN_TEST_HOOKS__.database;
    const started = performance.now();
    await database.disconnectAndClear();
    const cleared = performance.now();
    await database.getAll('SELECT count(*) FROM snippets');
    return { clearMs: cleared - started, reopenMs: performance.now() - started };
  });
  const heapAfterClear = await wasmHeapMB(page);
  await page.context().close();
  console.log(
    `  [${variant.name}] load average ${syncLoad} at the sync, ${reloadLoads.join(' / ')} at the reloads`,
  );
  return {
    firstSync,
    beforeFirstOp,
    download,
    checkpoint: firstSync - download,
    ready: median(ready),
    firstQuery: median(firstQuery),
    firstList: median(firstList),
    firstContent: median(firstContent),
    rawRead: median(rawRead),
    rawMB: median(rawMB),
    waited: median(waited),
    contentOverRaw: (100 * median(firstContent)) / median(rawRead),
    rawParallel: median(rawParallel),
    contentOverParallel: (100 * median(firstContent)) / median(rawParallel),
    direct: median(direct),
    heapAfterSync,
    heapAfterReload,
    signInForm: median(formShown),
    signInScriptKB: median(formScriptKB),
    clearMs,
    reopenMs,
    heapAfterClear,
    pageSize: layout?.page_size ?? 0,
    fileMB: ((layout?.page_size ?? 0) * (layout?.page_count ?? 0)) / 1e6,
  };
}

async function main() {
  const baselineRoot = variantNames.includes('baseline') ? baselineTree(baselineCommit) : repoRoot;
  mkdirSync(join(repoRoot, 'build'), { recursive: true });
  const variants: Variant[] = [];
  const servers = [];
  const browser = await launchBrowser();
  try {
    for (const name of variantNames) {
      const root = name === 'baseline' ? baselineRoot : repoRoot;
      const outDir = join(repoRoot, 'build', `bench-web-${name}`);
      const { server, baseUrl } = await startStandInOnAnyPort(outDir);
      servers.push(server);
      await buildApp(root, outDir, baseUrl, STORAGE_VARIANTS[name] ?? {});
      variants.push({ name, baseUrl, standIn: new StandIn(baseUrl) });
    }
    console.log(
      `start-up of the built app, median of ${rounds} reloads; baseline ${baselineCommit}`,
    );
    for (const size of sizes) {
      const measured: Record<string, Awaited<ReturnType<typeof measure>>> = {};
      for (const variant of variants) {
        measured[variant.name] = await measure(browser, variant, size);
        console.log(`${variant.name}, ${size} snippets:`, measured[variant.name]);
      }
      const rows: [string, keyof Awaited<ReturnType<typeof measure>>][] = [
        ['first sync of a new device, ms', 'firstSync'],
        ['  of it until the first operation arrived, ms', 'beforeFirstOp'],
        ['  of it the download (from navigation), ms', 'download'],
        ['  of it the checkpoint after the download, ms', 'checkpoint'],
        ['engine heap after the sync (WebAssembly), MB', 'heapAfterSync'],
        ['navigation -> database ready, ms', 'ready'],
        ['navigation -> first live-query result, ms', 'firstQuery'],
        ['navigation -> main list of the whole library, ms', 'firstList'],
        ['navigation -> main list with fragment content (searchable), ms', 'firstContent'],
        ['  of it with a block request to IndexedDB outstanding, ms', 'waited'],
        ['  the blocks it read, read raw from IndexedDB in batches, ms', 'rawRead'],
        ['  those blocks, MB', 'rawMB'],
        ['  searchable / raw read, x100', 'contentOverRaw'],
        ['  the same blocks, 8 per request with 4 under way, ms', 'rawParallel'],
        ['  searchable / that read, x100', 'contentOverParallel'],
        ['main-list statement run directly, ms', 'direct'],
        ['engine heap after the reloads, MB', 'heapAfterReload'],
        ['navigation -> sign-in form (session gone), ms', 'signInForm'],
        ['  script fetched before it, KB', 'signInScriptKB'],
        ['clearing the local data (sign-out), ms', 'clearMs'],
        ['  until the database answers again, ms', 'reopenMs'],
        ['engine heap after clearing, MB', 'heapAfterClear'],
        ['page size, bytes', 'pageSize'],
        ['database file, MB', 'fileMB'],
      ];
      console.table(
        rows.map(([label, key]) => ({
          [`${size} snippets x 3 fragments`]: label,
          ...Object.fromEntries(
            Object.entries(measured).map(([name, figures]) => [name, round(figures[key])]),
          ),
        })),
      );
    }
  } finally {
    await browser.close();
    for (const server of servers) await stopStandIn(server);
  }
}

await main();
