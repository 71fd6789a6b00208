// Benchmark (not a test): the clearing of the local data that sign-out does, in the desktop
// window's engine (WebKitGTK's MiniBrowser under Xvfb), on a library synced from the stand-in.
// The app is the production build with the file kept locked for the page load, as the desktop
// shell runs it.
//
//   npx tsx bench/signout-desktop.ts [--sizes=10000] [--runs=2]
//
// Each run opens the app signed in, waits until every fragment has synced and the lists have read
// them, then clears as sign-out does and prints the time of the clear (and of stopping the stream
// in it) and until the database answers again, with the load average.
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { StandIn } from '../e2e/support/standIn';
import { startStandInOnAnyPort, stopStandIn } from '../e2e/support/standInServer';
import { repoRoot } from './baselineSources';
import { benchArgs, median } from './support/benchArgs';
import { buildApp } from './support/buildApp';
import { seedLibrary } from './support/seededLibrary';
import { startWebKit, type WebKitSession } from './support/webkitDriver';

const args = benchArgs();
const sizes = (args.get('sizes') ?? '10000').split(',').map(Number);
const runs = Number(args.get('runs') ?? 2);
const load = () => loadavg()[0]!.toFixed(1);

// In the page: waits up to a minute (a driver call must answer within a few) until the local
// database holds `expected` fragments and then until the lists' reads are done (a statement
// answers within 100 ms twice running); answers whether it got there.
const SETTLED = `
  const [expected] = args;
  const until = performance.now() + 60_000;
  let quick = 0;
  while (performance.now() < until) {
    const database = globalThis.__TAVRIN_TEST_HOOKS__?.database;
    if (database) {
      const asked = performance.now();
      await database.waitForReady();
      const [row] = await database.getAll('SELECT count(*) AS n FROM fragments');
      quick = row.n === expected && performance.now() - asked < 100 ? quick + 1 : 0;
      if (quick === 2) return true;
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  return false;
`;

// In the page: what sign-out does to the local data (the stream stopped first, timed apart),
// then the first statement after it.
const CLEAR = `
  const database = globalThis.__TAVRIN_TEST_HOOKS__.database;
  const started = performance.now();
  await database.disconnect();
  const disconnected = performance.now();
  await database.disconnectAndClear();
  const cleared = performance.now();
  const [row] = await database.getAll('SELECT count(*) AS n FROM fragments');
  if (row.n !== 0) throw new Error(row.n + ' fragments left after the clear');
  return {
    disconnectMs: disconnected - started,
    clearMs: cleared - started,
    reopenMs: performance.now() - started,
  };
`;

/** The wait in the page, asked again while not there yet or when the page loaded anew meanwhile. */
async function untilSettled(webkit: WebKitSession, size: number): Promise<number> {
  const started = Date.now();
  for (;;) {
    const settled = await webkit.run<boolean>(SETTLED, [size * 3]).catch((error: unknown) => {
      if (String(error).includes('unload')) return false;
      throw error;
    });
    if (settled) return Date.now() - started;
  }
}

async function clearOnce(webkit: WebKitSession, baseUrl: string, size: number) {
  await webkit.navigate(`${baseUrl}/app`);
  const syncMs = await untilSettled(webkit, size);
  const syncLoad = load();
  const cleared = await webkit.run<{ disconnectMs: number; clearMs: number; reopenMs: number }>(
    CLEAR,
  );
  return { syncMs, ...cleared, syncLoad, clearLoad: load() };
}

async function main() {
  const outDir = join(repoRoot, 'build', 'bench-signout-desktop');
  const { server, baseUrl } = await startStandInOnAnyPort(outDir);
  const webkit = await startWebKit().catch(async (error: unknown) => {
    await stopStandIn(server);
    throw error;
  });
  try {
    await buildApp(repoRoot, outDir, baseUrl, { VITE_DATABASE_LOCKING: 'exclusive' });
    const standIn = new StandIn(baseUrl);
    for (const size of sizes) {
      await standIn.reset();
      const seeded = await seedLibrary(standIn, size, `bench-${size}@example.com`);
      await webkit.navigate(`${baseUrl}/auth`);
      await webkit.run(`localStorage.setItem('tavrin_auth_token', args[0]);`, [
        JSON.stringify(seeded.session),
      ]);
      const clears: number[] = [];
      for (let run = 0; run < runs; run += 1) {
        // The session stays stored, so the next open syncs the library again into the empty file.
        const figures = await clearOnce(webkit, baseUrl, size);
        clears.push(figures.clearMs);
        console.log(
          `${size} snippets, run ${run + 1}: synced and the lists read after ${seconds(figures.syncMs)} s (load ${figures.syncLoad}); ` +
            `clear ${seconds(figures.clearMs)} s (of it stopping the stream ${seconds(figures.disconnectMs)} s), ` +
            `database answering again after ${seconds(figures.reopenMs)} s (load ${figures.clearLoad})`,
        );
      }
      console.log(
        `WebKitGTK, ${size} snippets x 3 fragments: clearing the local data, median of ${runs}: ${seconds(median(clears))} s`,
      );
    }
  } finally {
    await webkit.close();
    await stopStandIn(server);
  }
}

const seconds = (ms: number) => Math.round(ms / 100) / 10;

await main();
