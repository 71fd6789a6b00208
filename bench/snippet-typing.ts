// Benchmark (not a test): typing into a large fragment of the open snippet, in real headless
// Chromium against a production build of the app and the local stand-in backend.
//
//   npx tsx bench/snippet-typing.ts [--sizes=1000,10000] [--chars=200] [--lines=5000] [--delay=60]
//                                   [--profile] [--drain-seconds=300] [--baseline=cb0df32]
//                                   [--variants=baseline,current,no-write]
//
// Each variant is a build measured in the same run, one after the other per size, so they compare
// against the same machine load: "current" is the working tree; "no-write" is the working tree
// built with the fragment's content write left out (VITE_BENCH_NO_CONTENT_WRITE, set by nothing
// but this benchmark), to show the write's share of a keystroke; "baseline" is the web sources
// before the journal of unsaved edits and the field drafts (--baseline), and any other name is a
// commit whose web sources are built the same way.
//
// For each library size and variant it seeds the stand-in with that many snippets plus one whose fragment
// has `lines` lines, waits until the page has synced them, types `chars` characters into that
// fragment and prints the keystroke-to-paint latency (median, 95th percentile, worst), the
// longest main-thread block while typing, and the upload queue's length right after the burst
// and once it has drained. With --profile it also prints where the main thread spent its time
// while typing (self time per function, from a CPU profile of the burst).
import { loadavg } from 'node:os';
import { chromium, type Page } from 'playwright-core';
import { chromiumLaunchOptions } from '../web/testSupport/chromium';
import { join } from 'node:path';
import { startStandInOnAnyPort, stopStandIn } from '../e2e/support/standInServer';
import { StandIn } from '../e2e/support/standIn';
import { baselineTree, repoRoot } from './baselineSources';
import { benchArgs, round1 } from './support/benchArgs';
import { topFunctions } from './support/cpuProfile';
import { buildApp } from './support/buildApp';

const args = benchArgs();
const sizes = (args.get('sizes') ?? '1000,10000').split(',').map(Number);
const chars = Number(args.get('chars') ?? 200);
const lines = Number(args.get('lines') ?? 5000);
// Milliseconds between two keystrokes: a fast typist.
const delay = Number(args.get('delay') ?? 60);
const profile = args.has('profile');
const drainSeconds = Number(args.get('drain-seconds') ?? 300);
// The parent of the first change that made typing durable.
const baselineCommit = args.get('baseline') ?? 'cb0df32';
const variantNames = (args.get('variants') ?? 'baseline,current,no-write').split(',');
// Each variant's page is built into a folder of its name, against its own stand-in: a name given
// twice would leave the first stand-in serving a page that talks to the second.
const repeated = variantNames.find((name, index) => variantNames.indexOf(name) !== index);
if (repeated) throw new Error(`Each variant once: ${repeated} is named twice`);
const NOW = '2025-01-31T09:05:07.123Z';
const TARGET = 'bench-target';

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length * p) / 100))]!;
};

function librarySnippets(count: number) {
  const snippets = [];
  const fragments = [];
  for (let i = 0; i < count; i++) {
    const id = `bench-${i}`;
    const stamp = new Date(Date.UTC(2024, 0, 1) + i * 60_000).toISOString();
    snippets.push({
      id,
      title: `Snippet ${i}`,
      description: `Helper number ${i} for the benchmark library`,
      folder_id: null,
      tags: [],
      context: null,
      created_at: stamp,
      updated_at: stamp,
      status: 'active',
      is_favorite: 0,
      is_shared: 0,
    });
    fragments.push({
      id: `${id}-f`,
      snippet_id: id,
      title: 'Main',
      content: `export function helper${i}(value: number) {\n  return value * ${i};\n}\n`,
      language: 'typescript',
      order_index: 0,
      created_at: stamp,
      updated_at: stamp,
    });
  }
  return { snippets, fragments };
}

function targetRows() {
  const body = Array.from(
    { length: lines },
    (_, i) => `  const value${i} = compute(${i}, "line ${i} of the large fragment");`,
  ).join('\n');
  return {
    snippets: [
      {
        id: TARGET,
        title: 'Large fragment',
        description: '',
        folder_id: null,
        tags: [],
        context: null,
        created_at: NOW,
        updated_at: '2030-01-01T00:00:00.000Z',
        status: 'active',
        is_favorite: 0,
        is_shared: 0,
      },
    ],
    fragments: [
      {
        id: `${TARGET}-f`,
        snippet_id: TARGET,
        title: 'big.ts',
        content: `function big() {\n${body}\n}\n`,
        language: 'typescript',
        order_index: 0,
        created_at: NOW,
        updated_at: NOW,
      },
    ],
  };
}

async function seed(standIn: StandIn, size: number) {
  await standIn.reset();
  const credentials = { email: 'bench@example.com', password: 'correct horse battery' };
  const seeded = await standIn.seed({ ...credentials, rows: targetRows() });
  const library = librarySnippets(size);
  // The stand-in takes bodies of a few megabytes; seeding the same user again adds rows.
  for (let start = 0; start < size; start += 2000) {
    await standIn.seed({
      ...credentials,
      rows: {
        snippets: library.snippets.slice(start, start + 2000),
        fragments: library.fragments.slice(start, start + 2000),
      },
    });
  }
  return seeded;
}

async function localCount(page: Page, sql: string): Promise<number> {
  return page.evaluate(async (statement) => {
    const hooks = (
      globalThis as unknown as {
        __TAVRIN_TEST_HOOKS__: {
          database: { getAll(sql: string, p: unknown[]): Promise<{ n: number }[]> };
        };
      }
    ).__TAVRIN_TEST_HOOKS__;
    return (await hooks.database.getAll(statement, []))[0]!.n;
  }, sql);
}

async function measure(baseUrl: string, size: number) {
  const standIn = new StandIn(baseUrl);
  const seeded = await seed(standIn, size);
  const browser = await chromium.launch(chromiumLaunchOptions);
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`${baseUrl}/auth`);
    await page.evaluate(
      ([session, id]) => {
        localStorage.setItem('tavrin_auth_token', JSON.stringify(session));
        localStorage.setItem('selectedSnippetId', JSON.stringify(id));
        localStorage.setItem('theme', JSON.stringify('light'));
      },
      [seeded.session, TARGET] as const,
    );
    const started = Date.now();
    await page.goto(`${baseUrl}/app`);
    await page.locator('[data-testid="fragment-pane"] .cm-content').waitFor({ timeout: 300_000 });
    for (;;) {
      const synced = await localCount(page, 'SELECT count(*) AS n FROM snippets');
      if (synced >= size + 1) break;
      if (Date.now() - started > 600_000) throw new Error(`only ${synced} snippets synced`);
      await page.waitForTimeout(500);
    }
    const syncSeconds = (Date.now() - started) / 1000;
    await page.waitForTimeout(2000);

    // Keystroke to paint: from the key event's time stamp to the first task after the next frame.
    await page.evaluate(() => {
      const state = { latencies: [] as number[], longest: 0 };
      (globalThis as unknown as { __bench: typeof state }).__bench = state;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          state.longest = Math.max(state.longest, entry.duration);
      }).observe({ type: 'longtask' });
      document.addEventListener(
        'keydown',
        (event) => {
          const start = event.timeStamp;
          requestAnimationFrame(() =>
            setTimeout(() => state.latencies.push(performance.now() - start), 0),
          );
        },
        true,
      );
    });
    const content = page.locator('[data-testid="fragment-pane"] .cm-content');
    await content.click();
    await page.keyboard.press('ControlOrMeta+End');
    await page.evaluate(() => {
      (globalThis as unknown as { __bench: { longest: number } }).__bench.longest = 0;
    });
    const text = 'abcdefghij'.repeat(Math.ceil(chars / 10)).slice(0, chars);
    const session = profile ? await page.context().newCDPSession(page) : undefined;
    if (session) {
      await session.send('Profiler.enable');
      await session.send('Profiler.setSamplingInterval', { interval: 500 });
      await session.send('Profiler.start');
    }
    const typingLoad = loadavg()[0]!;
    const typingStart = Date.now();
    await page.keyboard.type(text, { delay });
    const typingSeconds = (Date.now() - typingStart) / 1000;
    if (session) {
      const { profile: result } = await session.send('Profiler.stop');
      console.log(`Main thread self time while typing, ${size} snippets:`);
      for (const line of topFunctions(result as never, 25)) console.log(`  ${line}`);
    }
    await page.waitForTimeout(200);
    const bench = await page.evaluate(
      () =>
        (globalThis as unknown as { __bench: { latencies: number[]; longest: number } }).__bench,
    );
    const queueAfter = await localCount(page, 'SELECT count(*) AS n FROM ps_crud');
    const drainStart = Date.now();
    let queue = queueAfter;
    while (queue > 0 && Date.now() - drainStart < drainSeconds * 1000) {
      await page.waitForTimeout(250);
      queue = await localCount(page, 'SELECT count(*) AS n FROM ps_crud');
    }
    const stored = await localCount(
      page,
      `SELECT length(content) AS n FROM fragments WHERE id = '${TARGET}-f'`,
    );
    return {
      size,
      loadAverageWhileTyping: round1(typingLoad),
      syncSeconds: round1(syncSeconds),
      keystrokes: bench.latencies.length,
      medianMs: round1(percentile(bench.latencies, 50)),
      p95Ms: round1(percentile(bench.latencies, 95)),
      worstMs: round1(Math.max(...bench.latencies)),
      longestBlockMs: round1(bench.longest),
      typingSeconds: round1(typingSeconds),
      queueAfterBurst: queueAfter,
      queueDrainSeconds:
        queue === 0
          ? round1((Date.now() - drainStart) / 1000)
          : `${queue} left after ${drainSeconds} s`,
      storedContentLength: stored,
    };
  } finally {
    await browser.close();
  }
}

const FIGURES: [label: string, key: keyof Awaited<ReturnType<typeof measure>>][] = [
  ['load average while typing', 'loadAverageWhileTyping'],
  ['keystroke to paint, median ms', 'medianMs'],
  ['keystroke to paint, 95th percentile ms', 'p95Ms'],
  ['keystroke to paint, worst ms', 'worstMs'],
  ['longest main-thread block, ms', 'longestBlockMs'],
  ['keystrokes measured', 'keystrokes'],
  ['upload queue right after the burst', 'queueAfterBurst'],
  ['upload queue drained after, s', 'queueDrainSeconds'],
  ['stored fragment length', 'storedContentLength'],
  ['first sync, s', 'syncSeconds'],
];

async function main() {
  const variants: { name: string; baseUrl: string }[] = [];
  const servers = [];
  try {
    for (const name of variantNames) {
      const fromTree = name === 'current' || name === 'no-write';
      const root = fromTree ? repoRoot : baselineTree(name === 'baseline' ? baselineCommit : name);
      const settings: Record<string, string> =
        name === 'no-write' ? { VITE_BENCH_NO_CONTENT_WRITE: 'true' } : {};
      const outDir = join(repoRoot, 'build', `bench-typing-web-${name}`);
      const { server, baseUrl } = await startStandInOnAnyPort(outDir);
      servers.push(server);
      await buildApp(root, outDir, baseUrl, settings);
      variants.push({ name, baseUrl });
    }
    console.log(
      `Typing ${chars} characters, ${delay} ms apart, at the end of a ${lines}-line fragment; baseline ${baselineCommit}`,
    );
    for (const size of sizes) {
      const measured: Record<string, Awaited<ReturnType<typeof measure>>> = {};
      for (const variant of variants) {
        measured[variant.name] = await measure(variant.baseUrl, size);
        console.log(`${variant.name}:`, JSON.stringify(measured[variant.name]));
      }
      console.table(
        FIGURES.map(([label, key]) => ({
          [`${size} snippets`]: label,
          ...Object.fromEntries(Object.entries(measured).map(([name, row]) => [name, row[key]])),
        })),
      );
      const { current, 'no-write': noWrite } = measured;
      for (const [name, before] of Object.entries(measured)) {
        if (!current || name === 'current' || name === 'no-write') continue;
        const extra = (key: 'medianMs' | 'p95Ms') =>
          `${round1(((current[key] - before[key]) / before[key]) * 100)} %`;
        console.log(
          `${size} snippets: current against ${name}, median ${extra('medianMs')}, 95th percentile ${extra('p95Ms')}`,
        );
      }
      if (current && noWrite) {
        console.log(
          `${size} snippets: 95th percentile with the write / without it: ${round1(current.p95Ms / noWrite.p95Ms)}×`,
        );
      }
    }
  } finally {
    for (const server of servers) await stopStandIn(server);
  }
}

await main();
