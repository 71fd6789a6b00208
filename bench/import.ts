// Benchmark (not a test): the settings dialog's import of a large own-format file in the built app
// in headless Chromium against the stand-in backend, for the baseline commit's build and the
// current one side by side. Prints the total time from choosing the file to the success notice,
// the time until the upload queue is empty, the longest gap between two progress updates, the
// longest main-thread block seen while the import ran, and the storage's commits (IndexedDB
// read-write transactions), page writes and kilobytes written per imported snippet, and the
// frames that held the page longest with the callbacks that ran in them.
//
//   npx tsx bench/import.ts [--size=10000] [--fragment-bytes=2048] [--baseline=<commit>]
//                           [--variants=before,after] [--locking=exclusive]
//                           [--until-uploaded] [--profile=<file name start>]
//
// A variant other than "before" and "after" names a commit to build.
// --until-uploaded also waits for the upload queue to empty (one request per statement: at 1,000
// snippets that is many minutes); --profile writes each variant's CPU profile of the import
// (<start>-<variant>.cpuprofile).
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { openSettingsByHook, pageSql, signInByStorage } from '../e2e/support/appPage';
import { launchBrowser, openPage } from '../e2e/support/browser';
import { StandIn } from '../e2e/support/standIn';
import { startStandInOnAnyPort, stopStandIn } from '../e2e/support/standInServer';
import { baselineTree, repoRoot } from './baselineSources';
import { benchArgs } from './support/benchArgs';
import { buildApp } from './support/buildApp';

const args = benchArgs();
const size = Number(args.get('size') ?? 10_000);
const fragmentBytes = Number(args.get('fragment-bytes') ?? 2048);
// The import as it stood before its uploads were completed together and its progress shown at a
// steady rate (cb0df32: before its snippets were committed in groups).
const baselineCommit = args.get('baseline') || 'c18ea4b';
const variantNames = (args.get('variants') ?? 'before,after').split(',');
const locking = args.get('locking');
const profileFile = args.get('profile');
const untilUploaded = args.has('until-uploaded');
const load = () => loadavg()[0]!.toFixed(1);

function importFile(): string {
  const records = [];
  for (let i = 0; i < size; i += 1) {
    records.push({
      title: `Imported snippet ${i}`,
      description: 'benchmark',
      folder: `Folder ${i % 20}`,
      tags: [`tag-${i % 50}`, `tag-${(i + 7) % 50}`],
      is_favorite: i % 10 === 0,
      updated_at: new Date(Date.UTC(2025, 0, 1) + i * 1000).toISOString(),
      created_at: '2025-01-01T00:00:00.000Z',
      fragments: [0, 1, 2].map((f) => ({
        title: `Fragment ${f}`,
        content: `${i}:${f}:`.padEnd(fragmentBytes, 'x'),
        language: 'python',
      })),
    });
  }
  return JSON.stringify(records, null, 2);
}

/** A long animation frame as Chromium reports it (not yet in the DOM types). */
interface BlockingFrame {
  startTime: number;
  blockingDuration: number;
  scripts: {
    invoker: string;
    sourceFunctionName: string;
    duration: number;
    forcedStyleAndLayoutDuration: number;
  }[];
}

interface StorageCounts {
  commits: number;
  pageWrites: number;
  bytes: number;
}

// Counts the storage's read-write transactions and the bytes of the blocks it puts, from before
// the app's first script runs.
function countStorageWrites() {
  const counts = { commits: 0, pageWrites: 0, bytes: 0 };
  (globalThis as unknown as { storageCounts: StorageCounts }).storageCounts = counts;
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (
    this: IDBDatabase,
    ...rest: Parameters<IDBDatabase['transaction']>
  ) {
    if (rest[1] === 'readwrite') counts.commits += 1;
    return transaction.apply(this, rest);
  };
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (
    this: IDBObjectStore,
    value: unknown,
    key?: IDBValidKey,
  ) {
    const data = (value as { data?: unknown } | null)?.data;
    if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) {
      counts.pageWrites += 1;
      counts.bytes += data.byteLength;
    }
    return put.call(this, value, key);
  };
}

async function measure(browser: Browser, baseUrl: string, text: string, variant: string) {
  const standIn = new StandIn(baseUrl);
  await standIn.reset();
  const seeded = await standIn.seed({ email: 'bench-import@example.com', password: 'benchmark' });
  const { page } = await openPage(browser);
  await page.addInitScript(countStorageWrites);
  await signInByStorage(page, baseUrl, seeded);
  await page.goto(`${baseUrl}/app`);
  await page.getByTestId('snippet-list-panel').waitFor({ timeout: 60_000 });
  await openSettingsByHook(page, 'data');
  await page.getByRole('button', { name: 'Import Snippets from JSON' }).waitFor();
  // Progress updates and long tasks, timed inside the page.
  await page.evaluate(() => {
    const record = globalThis as unknown as {
      progressTimes: number[];
      progressTexts: string[];
      longTasks: number[];
      longTaskStarts: number[];
      lastProgress: string;
      succeededAt: number;
      failed: boolean;
    };
    record.progressTimes = [];
    record.progressTexts = [];
    record.longTasks = [];
    record.longTaskStarts = [];
    record.lastProgress = '';
    record.succeededAt = 0;
    record.failed = false;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        record.longTasks.push(entry.duration);
        record.longTaskStarts.push(entry.startTime);
      }
    }).observe({ type: 'longtask' });
    // The frames that held the page longest and the callbacks that ran in them, to say what a
    // long task was (a list redrawn, a commit's pages stored, a statement stepped).
    const frames: { at: number; blocking: number; scripts: string }[] = [];
    (globalThis as unknown as { blockingFrames: typeof frames }).blockingFrames = frames;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries() as unknown as BlockingFrame[]) {
        if (entry.blockingDuration <= 0) continue;
        const scripts = entry.scripts
          .filter((script) => script.duration >= 5)
          .map((script) => {
            const layout = Math.round(script.forcedStyleAndLayoutDuration);
            const source = script.sourceFunctionName ? ` [${script.sourceFunctionName}]` : '';
            return `${script.invoker}${source} ${Math.round(script.duration)} ms${layout > 1 ? ` (${layout} ms layout)` : ''}`;
          });
        frames.push({
          at: entry.startTime,
          blocking: entry.blockingDuration,
          scripts: scripts.join(', '),
        });
      }
    }).observe({ type: 'long-animation-frame' });
    // Sampled rather than observed: a sample late by more than its period is itself a block.
    setInterval(() => {
      const value = document.querySelector('[data-testid="import-count"]')?.textContent ?? '';
      if (value && value !== record.lastProgress) {
        record.lastProgress = value;
        record.progressTimes.push(performance.now());
        record.progressTexts.push(value);
      }
      // The notice shows for a few seconds only.
      const notices = document.querySelector('[data-sonner-toaster]')?.textContent ?? '';
      if (!record.succeededAt && notices.includes('Snippets imported successfully'))
        record.succeededAt = performance.now();
      if (notices.includes('Failed to import snippets')) record.failed = true;
    }, 50);
  });

  const startLoad = load();
  const storageCounts = () =>
    page.evaluate(() => ({
      ...(globalThis as unknown as { storageCounts: StorageCounts }).storageCounts,
    }));
  const profiler = profileFile ? await page.context().newCDPSession(page) : null;
  if (profiler) {
    await profiler.send('Profiler.enable');
    await profiler.send('Profiler.start');
  }
  const before = await storageCounts();
  const chosen = await page.evaluate(() => performance.now());
  const startedAt = Date.now();
  // From a file: the browser driver refuses a buffer of more than 50 MB.
  const file = join(repoRoot, 'build/bench-import.json');
  writeFileSync(file, text, 'utf8');
  await page.getByTestId('import-file').setInputFiles(file);
  const succeededAt = async () => {
    const { succeededAt: at, failed } = await page.evaluate(() => {
      const record = globalThis as unknown as { succeededAt: number; failed: boolean };
      return { succeededAt: record.succeededAt, failed: record.failed };
    });
    if (failed) throw new Error('the import failed (its error notice is showing)');
    return at;
  };
  while (!(await succeededAt())) {
    const count = await page
      .getByTestId('import-count')
      .textContent({ timeout: 1000 })
      .catch(() => null);
    console.log(`  ${((Date.now() - startedAt) / 1000).toFixed(0)} s: ${count ?? '(no count)'}`);
    await page.waitForTimeout(5000);
  }
  const finished = await succeededAt();
  if (profiler) {
    const { profile } = await profiler.send('Profiler.stop');
    writeFileSync(`${profileFile}-${variant}.cpuprofile`, JSON.stringify(profile));
  }
  const imported = await storageCounts();
  // Read at the notice: the upload that follows has long tasks of its own.
  const { progressTimes, progressTexts, longTasks, longTaskStarts } = await page.evaluate(() => {
    const record = globalThis as unknown as {
      progressTimes: number[];
      progressTexts: string[];
      longTasks: number[];
      longTaskStarts: number[];
    };
    return {
      progressTimes: [...record.progressTimes],
      progressTexts: [...record.progressTexts],
      longTasks: [...record.longTasks],
      longTaskStarts: [...record.longTaskStarts],
    };
  });
  rmSync(file);
  // The rows reach the backend once the upload queue is empty: one request and commit per
  // statement, far slower than the import itself.
  let uploaded = Number.NaN;
  let afterUpload: StorageCounts | null = null;
  if (untilUploaded) {
    while ((await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM ps_crud'))[0]?.n)
      await page.waitForTimeout(500);
    uploaded = await page.evaluate(() => performance.now());
    afterUpload = await storageCounts();
  }
  const marks = [chosen, ...progressTimes, finished];
  const gaps = marks.slice(1).map((time, index) => time - marks[index]!);
  const longestGap = gaps.indexOf(Math.max(...gaps));
  // The count shown when the longest gap began ("chosen" before the first).
  const gapFrom = longestGap === 0 ? 'chosen' : (progressTexts[longestGap - 1] ?? '');
  // The file is read and checked once the count has a total: the first write follows at once.
  const counted =
    progressTimes[progressTexts.findIndex((text) => !text.endsWith(' / 0'))] ?? finished;
  const blocksWhileReading = longTasks.filter((_, index) => longTaskStarts[index]! < counted);
  const [fragments] = await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM fragments');
  const frames = await page.evaluate(() => [
    ...(
      globalThis as unknown as {
        blockingFrames: { at: number; blocking: number; scripts: string }[];
      }
    ).blockingFrames,
  ]);
  await page.context().close();
  const perSnippet = (counts: StorageCounts | null) => ({
    commits: counts ? (counts.commits - before.commits) / size : Number.NaN,
    pageWrites: counts ? (counts.pageWrites - before.pageWrites) / size : Number.NaN,
    kb: counts ? (counts.bytes - before.bytes) / 1024 / size : Number.NaN,
  });
  const whileImporting = perSnippet(imported);
  const uploadedAll = perSnippet(afterUpload);
  // Where the page was held longest, seconds after the file was chosen (as in the CPU profile).
  console.log(`  ${variant}: frames blocked longest (blocking time beyond 50 ms):`);
  for (const frame of frames.sort((a, b) => b.blocking - a.blocking).slice(0, 6))
    console.log(
      `    ${((frame.at - chosen) / 1000).toFixed(1)} s: ${Math.round(frame.blocking)} ms; ${frame.scripts}`,
    );
  return {
    'file chosen -> "Snippets imported successfully", s': (finished - chosen) / 1000,
    'file chosen -> upload queue empty, s': (uploaded - chosen) / 1000,
    'progress updates shown': progressTimes.length,
    'longest gap between progress updates, ms': Math.max(...gaps),
    'longest gap began at': gapFrom,
    'long tasks (> 50 ms) while importing': longTasks.length,
    'longest main-thread block, ms': Math.max(0, ...longTasks),
    'file chosen -> count with a total (read and checked), ms': counted - chosen,
    'longest main-thread block until then, ms': Math.max(0, ...blocksWhileReading),
    'storage commits per snippet, importing': whileImporting.commits,
    'page writes per snippet, importing': whileImporting.pageWrites,
    'KB written per snippet, importing': whileImporting.kb,
    'storage commits per snippet, until uploaded': uploadedAll.commits,
    'page writes per snippet, until uploaded': uploadedAll.pageWrites,
    'KB written per snippet, until uploaded': uploadedAll.kb,
    'fragments in the local database': fragments?.n ?? 0,
    'load average at the start / end': `${startLoad} / ${load()}`,
  };
}

async function main() {
  mkdirSync(join(repoRoot, 'build'), { recursive: true });
  const text = importFile();
  console.log(
    `import of ${size} snippets x 3 fragments of ${fragmentBytes} bytes (${(text.length / 1024 / 1024).toFixed(1)} MB file); before = ${baselineCommit}${locking ? `; locking ${locking}` : ''}`,
  );
  const browser = await launchBrowser();
  const measured: Record<string, Awaited<ReturnType<typeof measure>>> = {};
  try {
    for (const name of variantNames) {
      // "before" is the baseline, "after" the working tree, any other name a commit.
      const root =
        name === 'after' ? repoRoot : baselineTree(name === 'before' ? baselineCommit : name);
      const outDir = join(repoRoot, 'build', `bench-import-${name}`);
      const { server, baseUrl } = await startStandInOnAnyPort(outDir);
      try {
        await buildApp(root, outDir, baseUrl, locking ? { VITE_DATABASE_LOCKING: locking } : {});
        console.log(`${name}: importing (load ${load()})`);
        measured[name] = await measure(browser, baseUrl, text, name);
      } finally {
        await stopStandIn(server);
      }
    }
  } finally {
    await browser.close();
  }
  const labels = Object.keys(Object.values(measured)[0] ?? {});
  console.table(
    labels.map((label) => ({
      [`${size} snippets`]: label,
      ...Object.fromEntries(
        Object.entries(measured).map(([name, figures]) => {
          const value = figures[label as keyof typeof figures];
          return [name, typeof value === 'number' ? Math.round(value * 100) / 100 : value];
        }),
      ),
    })),
  );
}

await main();
