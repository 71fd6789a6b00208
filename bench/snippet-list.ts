// Benchmark (not a test): the snippet lists in real headless Chromium against a build of the
// app's own modules, with the database engine in the page as in the app. The same page is built
// twice, against the baseline commit's sources and against the current ones, and both are
// measured in one run and printed side by side.
//
//   npx tsx bench/snippet-list.ts [--sizes=1000,10000] [--rounds=3] [--large-rounds=1]
//                                 [--baseline=<commit>]
//   npx tsx bench/snippet-list.ts --only=threshold [--sizes=10000]
//   npx tsx bench/snippet-list.ts --only=breakdown [--sizes=...]
//   (--profile=<folder> keeps the browser profile, so a later run finds the libraries seeded)
//
// For each library size: the first list after a reload (navigation to the committed main list,
// with the six lists of the list screen mounted), and for single `updateFragment` edits the time
// until the refreshed main list is committed, until every list has settled, the write itself and
// the longest main-thread block meanwhile; then the file size and the engine's heap. With
// --only=threshold it times reading k snippets by id against one full read (where the refresh
// switches to a full read); with --only=breakdown it times parts of the statement.
import { mkdtempSync, rmSync } from 'node:fs';
import type { Server } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { launchChromiumWithProfile } from '../web/testSupport/chromium';
import { baselineTree, DEFAULT_BASELINE, repoRoot } from './baselineSources';
import { benchArgs, median, round1 } from './support/benchArgs';
import { serveStatic } from './support/staticServer';

const args = benchArgs();
const sizes = (args.get('sizes') ?? '1000,10000').split(',').map(Number);
const rounds = Number(args.get('rounds') ?? 3);
// Above 10,000 snippets one statement can take minutes; fewer repetitions keep the run bounded.
const largeRounds = Number(args.get('large-rounds') ?? 1);
const roundsFor = (size: number) => (size > 10_000 ? largeRounds : rounds);
const baselineCommit = args.get('baseline') || DEFAULT_BASELINE;
const only = args.get('only');
// A kept browser profile: a later run finds the libraries already seeded.
const keptProfile = args.get('profile');
// "--variants=new" measures the current sources alone (when the baseline would take too long).
const onlyVariants = args.get('variants')?.split(',');

interface Variant {
  name: 'baseline' | 'new';
  origin: string;
  server: Server;
  page: Page;
}

async function buildPage(name: string, configRoot: string, outDir: string) {
  await build({
    configFile: join(configRoot, 'vite.config.ts'),
    root: join(configRoot, 'bench', 'snippet-list-page'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
  console.log(`built the ${name} page`);
}

async function measureVariant(variant: Variant, size: number) {
  const { page, origin } = variant;
  const loadAverage = loadavg()[0]!;
  // A fresh page load with the lists mounted at once: the engine's cache starts empty.
  await page.goto(`${origin}/index.html?mount=${size}`);
  await page.waitForFunction(() => Boolean(globalThis.__bench));
  const firstListMs = await page.evaluate(() => globalThis.__bench.firstListAfterLoad());
  const firstContentMs = await page.evaluate(() => globalThis.__bench.firstContentAfterLoad());
  const updates = [];
  for (let round = 0; round < roundsFor(size); round += 1)
    updates.push(await page.evaluate((r) => globalThis.__bench.measureUpdate(r), round));
  const layout = await page.evaluate(() => globalThis.__bench.storage());
  const jsHeap = await page.evaluate(() => globalThis.__bench.memoryMB());
  // Reloaded without the lists: what a first list without fragment text would cost.
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => Boolean(globalThis.__bench));
  const cold = await page.evaluate(() => globalThis.__bench.measureColdSplit());
  for (const update of updates) {
    console.log(
      `  [${variant.name}] edit -> main list ${round1(update.refreshMs)} ms, settled ${round1(update.settledMs)} ms, ` +
        `write ${round1(update.writeMs)} ms, longest block ${round1(update.longestGapMs)} ms; reads: ` +
        update.statements
          .map((s) => `${s.label} @${s.atMs} took ${s.ms} ms (${s.rows})`)
          .join('; '),
    );
  }
  return {
    loadAverage,
    firstListMs,
    firstContentMs,
    refreshMs: median(updates.map((u) => u.refreshMs)),
    settledMs: median(updates.map((u) => u.settledMs)),
    writeMs: median(updates.map((u) => u.writeMs)),
    longestBlockMs: Math.max(...updates.map((u) => u.longestGapMs)),
    ...layout,
    jsHeapMB: jsHeap ?? 0,
    coldWithoutFragmentsMs: cold.withoutFragmentsMs,
    coldWholeMs: cold.wholeMs,
  };
}

async function main() {
  const baselineRoot = baselineTree(baselineCommit, ['bench/snippet-list-page', 'bench/support']);
  const profile = keptProfile || mkdtempSync(join(tmpdir(), 'tavrin-bench-profile-'));
  const context = await launchChromiumWithProfile(profile);
  const variants: Variant[] = [];
  const outDirs: string[] = [];
  try {
    const wanted: [Variant['name'], string][] =
      only === 'threshold' || only === 'breakdown'
        ? [['new', repoRoot]]
        : (
            [
              ['baseline', baselineRoot],
              ['new', repoRoot],
            ] as [Variant['name'], string][]
          ).filter(([name]) => !onlyVariants || onlyVariants.includes(name));
    for (const [name, root] of wanted) {
      const outDir = mkdtempSync(join(tmpdir(), `tavrin-bench-${name}-`));
      outDirs.push(outDir);
      await buildPage(name === 'baseline' ? `baseline (${baselineCommit})` : name, root, outDir);
      // Each variant on its own origin, so each has its own database file.
      // A kept profile keeps its storage per origin: the same ports find it again.
      const port = keptProfile ? 47310 + variants.length : 0;
      const { server, origin } = await serveStatic(outDir, port);
      const page = await context.newPage();
      page.on('pageerror', (error) => console.error(`${name} page error:`, error.message));
      page.on('console', (message) => {
        if (message.type() === 'error') console.error(`${name} console:`, message.text());
      });
      page.setDefaultTimeout(30 * 60_000);
      variants.push({ name, origin, server, page });
    }

    const summary: Record<string, unknown>[] = [];
    for (const size of sizes) {
      for (const variant of variants) {
        await variant.page.goto(`${variant.origin}/index.html`);
        await variant.page.waitForFunction(() => Boolean(globalThis.__bench));
        const seeded = await variant.page.evaluate((n) => globalThis.__bench.seedTo(n), size);
        console.log(
          `${variant.name}: ${seeded.snippets} snippets (${seeded.snippets * 3} fragments of 2 KB), seeded in ${round1(seeded.ms / 1000)} s`,
        );
      }
      console.log(`\n=== ${size} snippets`);
      if (only === 'threshold') {
        const { page, origin } = variants[0]!;
        await page.goto(`${origin}/index.html`);
        await page.waitForFunction(() => Boolean(globalThis.__bench));
        const counts = [10, 50, 100, 250, 500, 1000, 2500, 5000].filter((k) => k <= size);
        const threshold = await page.evaluate(
          (ks) => globalThis.__bench.measureThreshold(ks),
          counts,
        );
        console.log(`full read of the main list: ${round1(threshold.fullMs)} ms`);
        for (const row of threshold.results)
          console.log(
            `  ${row.ids} snippets by id: ${round1(row.ms)} ms (${round1((row.ms / threshold.fullMs) * 100)} % of the full read)`,
          );
        continue;
      }
      if (only === 'breakdown') {
        const { page, origin } = variants[0]!;
        await page.goto(`${origin}/index.html`);
        await page.waitForFunction(() => Boolean(globalThis.__bench));
        const storeCache = await page.evaluate(() => globalThis.__bench.measureBreakdown());
        console.log(`file ${round1(storeCache.fileMB)} MB, page cache ${storeCache.cacheSize}`);
        for (const part of storeCache.parts)
          console.log(`  ${part.part}: ${round1(part.ms)} ms (${part.rows} rows)`);
        continue;
      }
      const measured: Record<string, Awaited<ReturnType<typeof measureVariant>>> = {};
      for (const variant of variants) measured[variant.name] = await measureVariant(variant, size);
      const rows: [string, (m: Awaited<ReturnType<typeof measureVariant>>) => number][] = [
        ['load average (1 min) at the start', (m) => m.loadAverage],
        ['first list after reload, ms', (m) => m.firstListMs],
        ['  then the list with fragment content, ms', (m) => m.firstContentMs],
        ['edit -> refreshed main list, ms', (m) => m.refreshMs],
        ['all lists settled, ms', (m) => m.settledMs],
        ['the write itself, ms', (m) => m.writeMs],
        ['longest main-thread block, ms', (m) => m.longestBlockMs],
        ['after reload: statement without fragments, ms', (m) => m.coldWithoutFragmentsMs],
        ['  then the whole statement (fragments cold), ms', (m) => m.coldWholeMs],
        ['page size, bytes', (m) => m.pageSize],
        ['database file, MB', (m) => m.fileMB],
        ['page-cache limit, MB', (m) => m.cacheLimitMB],
        ['engine heap (WebAssembly), MB', (m) => m.wasmHeapMB],
        ['JS heap, MB', (m) => m.jsHeapMB],
      ];
      const table = rows.map(([label, pick]) => ({
        [`${size} snippets`]: label,
        baseline: measured.baseline ? round1(pick(measured.baseline)) : '-',
        new: measured.new ? round1(pick(measured.new)) : '-',
      }));
      console.table(table);
      summary.push(...table);
    }
    if (summary.length > 0 && sizes.length > 1) {
      console.log('\nall sizes (medians of the edits):');
      console.table(summary);
    }
  } finally {
    await context.close();
    for (const variant of variants) variant.server.close();
    if (!keptProfile) rmSync(profile, { recursive: true, force: true });
    for (const outDir of outDirs) rmSync(outDir, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
