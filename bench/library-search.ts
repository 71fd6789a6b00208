// Benchmark (not a test): the snippet list's search in real headless Chromium, with the real
// panel over an in-memory library (3 fragments of about 2 KB per snippet).
//
//   npx tsx bench/library-search.ts [--sizes=1000,10000,50000] [--gap=60] [--baseline=<commit>]
//     [--rounds=1]
//
// The page is built from the baseline commit's sources ("before") and the current ones
// ("after"), measured one after the other in one run. For each size it prints the unfiltered list's first render (mount to rows in the document),
// then, for a few 10-character queries typed one character at a time, each keystroke's time to
// rendered rows (input event to laid-out rows, and to the next frame), the longest main-thread
// block while typing, and whether the rows equal the plain algorithm's for every prefix.
// With several rounds each variant is mounted and typed into once per round, in turns (before
// then after, then after then before), so a shared machine's changing load weighs on both alike;
// the summary takes every round's keys.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { launchChromiumWithProfile } from '../web/testSupport/chromium';
import { baselineTree, repoRoot } from './baselineSources';
import { benchArgs, median, round1 } from './support/benchArgs';
import { serveStatic } from './support/staticServer';

const args = benchArgs();
const sizes = (args.get('sizes') ?? '1000,10000,50000').split(',').map(Number);
const gapMs = Number(args.get('gap') ?? 60);
const rounds = Number(args.get('rounds') ?? 1);
// The search as it stood before its pieces were kept.
const baselineCommit = args.get('baseline') || 'cb0df32';

// Title hits; a word found in fragments, then narrowed by hex; nothing at all; hex throughout.
const QUERIES = ['snippet 42', 'kubectl ab', 'qwertyuiop', '0a1b2c3d4e'];

/** One variant's keystrokes for one query at one size, over the rounds. */
interface TypedKeys {
  variant: string;
  size: number;
  query: string;
  first: number[];
  renders: number[];
  frames: number[];
  blocks: number[];
}

async function buildPage(root: string): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), 'tavrin-bench-search-'));
  console.log(`building the benchmark page from ${root} into ${outDir} ...`);
  await build({
    configFile: join(root, 'vite.config.ts'),
    root: join(root, 'bench', 'library-search-page'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
  return outDir;
}

async function main() {
  const builds = {
    before: await buildPage(baselineTree(baselineCommit, ['bench'])),
    after: await buildPage(repoRoot),
  };
  const profile = mkdtempSync(join(tmpdir(), 'tavrin-bench-profile-'));
  const context = await launchChromiumWithProfile(profile, {
    viewport: { width: 1280, height: 900 },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => console.error('page error:', error.message));
  page.setDefaultTimeout(30 * 60_000);
  // Each variant's, size's and query's keystrokes over all rounds.
  const typedKeys = new Map<string, TypedKeys>();
  const heaps: Record<string, unknown>[] = [];
  const searchAlone: Record<string, unknown>[] = [];
  const cdp = await context.newCDPSession(page);
  // What the page keeps, not what it has yet to collect.
  const usedMB = async () => Math.round((await cdp.send('Runtime.getHeapUsage')).usedSize / 1e6);
  const heapInUseMB = async () => {
    const uncollected = await usedMB();
    await cdp.send('HeapProfiler.collectGarbage');
    return { uncollected, kept: await usedMB() };
  };
  const servers = [];
  try {
    const turns = (round: number) =>
      round % 2 === 0 ? Object.entries(builds) : Object.entries(builds).reverse();
    for (const size of sizes) {
      for (let round = 0; round < rounds; round += 1) {
        for (const [variant, outDir] of turns(round)) {
          const { server, origin } = await serveStatic(outDir);
          servers.push(server);
          await page.goto(`${origin}/index.html`);
          await page.waitForFunction(() => Boolean(globalThis.__librarySearchBench));
          const mounted = await page.evaluate(
            (n) => globalThis.__librarySearchBench.mount(n),
            size,
          );
          console.log(
            `\n=== ${variant}, ${size} snippets${rounds > 1 ? `, round ${round + 1}` : ''} (load ${loadavg()[0]!.toFixed(1)}): unfiltered first render ${round1(mounted.firstRenderMs)} ms (${mounted.rowsInDocument} rows in the document)` +
              (mounted.prepared ? '' : '; the page was still busy a minute later'),
          );
          const heapMounted = await heapInUseMB();
          console.log(
            `JS heap in use: ${heapMounted.uncollected} MB, after a full collection ${heapMounted.kept} MB`,
          );
          for (const query of QUERIES) {
            const typed = await page.evaluate(
              ([q, gap]) => globalThis.__librarySearchBench.typeQuery(q, gap),
              [query, gapMs] as const,
            );
            const renders = typed.keystrokes.map((k) => k.renderMs);
            const frames = typed.keystrokes.map((k) => k.frameMs);
            console.log(
              `"${query}": keystroke -> rendered rows ${renders.map(round1).join(' / ')} ms` +
                ` (to next frame ${frames.map(round1).join(' / ')} ms); longest main-thread block ${round1(typed.longestBlockMs)} ms;` +
                ` rows in the document after the last key: ${typed.keystrokes.at(-1)!.rows}`,
            );
            const key = `${variant} ${size} ${query}`;
            const typedSoFar = typedKeys.get(key) ?? {
              variant,
              size,
              query,
              first: [],
              renders: [],
              frames: [],
              blocks: [],
            };
            typedSoFar.first.push(renders[0]!);
            typedSoFar.renders.push(...renders);
            typedSoFar.frames.push(...frames);
            typedSoFar.blocks.push(typed.longestBlockMs);
            typedKeys.set(key, typedSoFar);
          }
          // The texts' checks and the heap do not change from round to round.
          if (round > 0) continue;
          const heapTyped = await heapInUseMB();
          console.log(
            `after the queries: ${heapTyped.uncollected} MB, after a full collection ${heapTyped.kept} MB`,
          );
          heaps.push({
            variant,
            snippets: size,
            'list in MB': heapMounted.uncollected,
            'list in, collected MB': heapMounted.kept,
            'typed MB': heapTyped.uncollected,
            'typed, collected MB': heapTyped.kept,
          });
          const checks = await page.evaluate(
            (queries) => queries.map((q) => globalThis.__librarySearchBench.checkIdentical(q)),
            QUERIES,
          );
          console.log(
            `rows equal to the plain algorithm: ${checks.map((c) => c.verdict).join(', ')}`,
          );
          QUERIES.forEach((query, index) => {
            const times = checks[index]!.searchMs;
            console.log(`"${query}": the search alone ${times.map(round1).join(' / ')} ms`);
            searchAlone.push({
              variant,
              snippets: size,
              query,
              'median key ms': round1(median(times)),
              'max key ms': round1(Math.max(...times)),
            });
          });
        }
      }
    }
    // In the first round's order: by size, before then after.
    const summary = [...typedKeys.values()].map((typed) => ({
      variant: typed.variant,
      snippets: typed.size,
      query: typed.query,
      'first key ms': round1(median(typed.first)),
      'median key ms': round1(median(typed.renders)),
      'max key ms': round1(Math.max(...typed.renders)),
      'max to frame ms': round1(Math.max(...typed.frames)),
      'longest block ms': round1(Math.max(...typed.blocks)),
    }));
    console.log(
      `\nsummary${rounds > 1 ? ` of ${rounds} rounds (first key: the median of the rounds' first keys)` : ''}:`,
    );
    console.table(summary);
    console.log('the search alone, over prepared texts (no rendering):');
    console.table(searchAlone);
    console.log('JS heap in use, as found and after a full collection:');
    console.table(heaps);
  } finally {
    await context.close();
    for (const server of servers) server.close();
    rmSync(profile, { recursive: true, force: true });
    for (const outDir of Object.values(builds)) rmSync(outDir, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
