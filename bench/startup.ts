// Benchmark (not a test): page start-up of the built app in headless Chromium against the
// stand-in backend. For each library size it prints the time from navigation to the local
// database being ready and to the first live-query result, held against the same main-list
// statement run directly on the same database in the same page.
//
//   npx tsx bench/startup.ts [--sizes=1000,10000] [--rounds=3]
import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { MAIN_LIST_SQL } from '../web/data/snippetStatement';
import { pageSql, signInByStorage } from '../e2e/support/appPage';
import { launchBrowser, openPage } from '../e2e/support/browser';
import { eventually, StandIn } from '../e2e/support/standIn';
import { buildWebApp, freePort, startStandIn, stopStandIn } from '../e2e/support/standInServer';

const args = new Map(
  process.argv.slice(2).map((arg) => {
    const [key, value] = arg.replace(/^--/, '').split('=');
    return [key!, value ?? ''];
  }),
);
const sizes = (args.get('sizes') ?? '1000,10000').split(',').map(Number);
const rounds = Number(args.get('rounds') ?? 3);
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

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const ms = (value: number) => `${value.toFixed(0)} ms`;

async function main() {
  const port = await freePort();
  const baseUrl = `http://127.0.0.1:${port}`;
  const outDir = 'build/bench-web';
  mkdirSync('build', { recursive: true });
  await buildWebApp(outDir, baseUrl);
  const server = await startStandIn(port, outDir);
  const standIn = new StandIn(baseUrl);
  const browser = await launchBrowser();
  try {
    console.log(`start-up of the built app, median of ${rounds} reloads`);
    for (const size of sizes) {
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
      const direct: number[] = [];
      for (let round = 0; round < rounds; round += 1) {
        await page.reload();
        const times = await startupTimes(page);
        ready.push(times.ready);
        firstQuery.push(times.firstQuery);
        direct.push(await directStatement(page));
      }
      console.log(
        `${size} snippets x 3 fragments: first sync ${ms(firstSync)}; navigation -> database ready ${ms(median(ready))}; ` +
          `-> first live-query result ${ms(median(firstQuery))}; the main-list statement run directly ${ms(median(direct))}`,
      );
      await page.context().close();
    }
  } finally {
    await browser.close();
    await stopStandIn(server);
  }
}

await main();
