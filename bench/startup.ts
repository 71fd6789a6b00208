// Benchmark (not a test): page start-up of the built app in headless Chromium against the
// stand-in backend, for the baseline commit's build and the current one side by side (each on
// its own stand-in and origin). For each library size it prints the first sync of a new device,
// the time from navigation to the local database being ready, to the first live-query result and
// to the main list holding the whole library, the same main-list statement run directly, and the
// database file's page size and size.
//
//   npx tsx bench/startup.ts [--sizes=1000,10000] [--rounds=3] [--baseline=<commit>]
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { MAIN_LIST_SQL } from '../web/data/snippetStatement';
import { pageSql, signInByStorage } from '../e2e/support/appPage';
import { launchBrowser, openPage } from '../e2e/support/browser';
import { eventually, StandIn } from '../e2e/support/standIn';
import { freePort, startStandIn, stopStandIn } from '../e2e/support/standInServer';
import { baselineTree, DEFAULT_BASELINE, repoRoot } from './baselineSources';

const args = new Map(
  process.argv.slice(2).map((arg) => {
    const [key, value] = arg.replace(/^--/, '').split('=');
    return [key!, value ?? ''];
  }),
);
const sizes = (args.get('sizes') ?? '1000,10000').split(',').map(Number);
const rounds = Number(args.get('rounds') ?? 3);
const baselineCommit = args.get('baseline') || DEFAULT_BASELINE;
const NOW = '2025-01-31T09:05:07.123Z';

function library(size: number) {
  const snippets = [];
  const fragments = [];
  for (let i = 0; i < size; i += 1) {
    const id = `bench-s-${i}`;
    const stamp = new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString();
    snippets.push({
      id,
      title: `Snippet ${i}`,
      description: 'benchmark',
      folder_id: null,
      tags: [],
      context: null,
      created_at: NOW,
      updated_at: stamp,
      status: 'active',
      is_favorite: 0,
      is_shared: 0,
    });
    for (let f = 0; f < 3; f += 1) {
      fragments.push({
        id: `${id}-f${f}`,
        snippet_id: id,
        title: `Fragment ${f}`,
        content: 'x'.repeat(2048),
        language: 'plaintext',
        order_index: f,
        created_at: NOW,
        updated_at: NOW,
      });
    }
  }
  return { snippets, fragments };
}

// Named functions inside page.evaluate would pick up the runner's name helpers: poll from here.
async function markTime(page: Page, name: string): Promise<number> {
  return eventually(
    () => page.evaluate((mark) => performance.getEntriesByName(mark)[0]?.startTime ?? -1, name),
    (time) => time >= 0,
    120_000,
  );
}

async function startupTimes(page: Page) {
  return {
    ready: await markTime(page, 'tavrin:database-ready'),
    firstQuery: await markTime(page, 'tavrin:first-live-query'),
  };
}

async function directStatement(page: Page): Promise<number> {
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

async function firstFullList(page: Page, size: number): Promise<number> {
  return page.evaluate(async (expected) => {
    for (;;) {
      const hooks = (
        globalThis as unknown as {
          __TAVRIN_TEST_HOOKS__?: { queryClient: { getQueryData(key: unknown[]): unknown } };
        }
      ).__TAVRIN_TEST_HOOKS__;
      const rows = hooks?.queryClient.getQueryData(['snippets']) as unknown[] | undefined;
      if (rows?.length === expected) return performance.now();
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }, size);
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const round = (value: number) => Math.round(value);

/** A production build with test hooks of the sources under `root`, talking to `baseUrl`. */
function buildApp(root: string, outDir: string, baseUrl: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn('npx', ['vite', 'build', '--logLevel', 'error'], {
      cwd: root,
      env: {
        ...process.env,
        NODE_ENV: 'production',
        TAVRIN_WEB_OUT_DIR: outDir,
        VITE_BACKEND_URL: baseUrl,
        VITE_E2E_HOOKS: 'true',
      },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    child.once('error', reject);
    child.once('exit', (code) =>
      code === 0 ? resolve() : reject(new Error(`vite build in ${root} exited with ${code}`)),
    );
  });
}

interface Variant {
  name: 'baseline' | 'new';
  baseUrl: string;
  standIn: StandIn;
}

async function measure(browser: Browser, variant: Variant, size: number) {
  const { baseUrl, standIn } = variant;
  await standIn.reset();
  // In batches: the stand-in limits a request body to a few MiB.
  const { snippets, fragments } = library(size);
  const email = `bench-${size}@example.com`;
  let seeded = await standIn.seed({ email, password: 'benchmark password' });
  for (let start = 0; start < size; start += 400) {
    seeded = await standIn.seed({
      email,
      password: 'benchmark password',
      rows: {
        snippets: snippets.slice(start, start + 400),
        fragments: fragments.slice(start * 3, (start + 400) * 3),
      },
    });
  }
  const { page } = await openPage(browser);
  await signInByStorage(page, baseUrl, seeded);
  const syncStarted = Date.now();
  await page.goto(`${baseUrl}/app`);
  await eventually(
    async () =>
      (await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM fragments'))[0]?.n ?? 0,
    (n) => n === size * 3,
    600_000,
  );
  const firstSync = Date.now() - syncStarted;
  const ready: number[] = [];
  const firstQuery: number[] = [];
  const firstList: number[] = [];
  const direct: number[] = [];
  for (let run = 0; run < rounds; run += 1) {
    await page.reload();
    const times = await startupTimes(page);
    ready.push(times.ready);
    firstQuery.push(times.firstQuery);
    firstList.push(await firstFullList(page, size));
    direct.push(await directStatement(page));
  }
  const [layout] = await pageSql<{ page_size: number; page_count: number }>(
    page,
    'SELECT page_size, page_count FROM pragma_page_size, pragma_page_count',
  );
  await page.context().close();
  return {
    firstSync,
    ready: median(ready),
    firstQuery: median(firstQuery),
    firstList: median(firstList),
    direct: median(direct),
    pageSize: layout?.page_size ?? 0,
    fileMB: ((layout?.page_size ?? 0) * (layout?.page_count ?? 0)) / 1e6,
  };
}

async function main() {
  const baselineRoot = baselineTree(baselineCommit);
  mkdirSync(join(repoRoot, 'build'), { recursive: true });
  const variants: Variant[] = [];
  const servers = [];
  const browser = await launchBrowser();
  try {
    for (const [name, root] of [
      ['baseline', baselineRoot],
      ['new', repoRoot],
    ] as const) {
      const port = await freePort();
      const baseUrl = `http://127.0.0.1:${port}`;
      const outDir = join(repoRoot, 'build', `bench-web-${name}`);
      await buildApp(root, outDir, baseUrl);
      servers.push(await startStandIn(port, outDir));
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
        ['navigation -> database ready, ms', 'ready'],
        ['navigation -> first live-query result, ms', 'firstQuery'],
        ['navigation -> main list of the whole library, ms', 'firstList'],
        ['main-list statement run directly, ms', 'direct'],
        ['page size, bytes', 'pageSize'],
        ['database file, MB', 'fileMB'],
      ];
      console.table(
        rows.map(([label, key]) => ({
          [`${size} snippets x 3 fragments`]: label,
          baseline: round(measured.baseline![key]),
          new: round(measured.new![key]),
        })),
      );
    }
  } finally {
    await browser.close();
    for (const server of servers) await stopStandIn(server);
  }
}

await main();
