// Benchmark (not a test): the main snippet list in real headless Chromium against a build of the
// app's own modules, with the database engine in the page as in the app.
//
//   npx tsx bench/snippet-list.ts [--sizes=1000,10000,50000] [--rounds=3] [--large-rounds=1]
//   npx tsx bench/snippet-list.ts --only=breakdown [--sizes=...]
//
// For each library size it prints the bare main-list statement and the record conversion
// (cold after a reload, then warm), and for single `updateFragment` edits the time until the
// refreshed main list is committed, the longest main-thread block meanwhile and every statement
// the refresh ran. With --only=breakdown it times parts of the statement instead, once with the
// store's page cache and once with a cache that holds the whole file.
import { createReadStream, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromiumWithProfile } from '../web/test/chromium';
import { build } from 'vite';

const repoRoot = resolve(fileURLToPath(new URL('..', import.meta.url)));
const pageRoot = join(repoRoot, 'bench', 'snippet-list-page');

const args = new Map(
  process.argv.slice(2).map((arg) => {
    const [key, value] = arg.replace(/^--/, '').split('=');
    return [key!, value ?? ''];
  }),
);
const sizes = (args.get('sizes') ?? '1000,10000,50000').split(',').map(Number);
const rounds = Number(args.get('rounds') ?? 3);
// Above 10,000 snippets one statement can take minutes; fewer repetitions keep the run bounded.
const largeRounds = Number(args.get('large-rounds') ?? 1);
const roundsFor = (size: number) => (size > 10_000 ? largeRounds : rounds);
// "breakdown": only the parts of the statement, with the store's page cache and with one that holds the file.
const only = args.get('only');

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

function serve(root: string): Promise<{ server: Server; origin: string }> {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname));
    let file = join(root, path);
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, 'index.html');
      statSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolveServer) => {
    // Port 0: the system picks a free one, so parallel runs do not collide.
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      if (!address || typeof address === 'string') throw new Error('no address');
      resolveServer({ server, origin: `http://127.0.0.1:${address.port}` });
    });
  });
}

const round1 = (value: number) => Math.round(value * 10) / 10;
const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

async function main() {
  const outDir = mkdtempSync(join(tmpdir(), 'tavrin-bench-web-'));
  const profile = mkdtempSync(join(tmpdir(), 'tavrin-bench-profile-'));
  console.log(`building the benchmark page into ${outDir} ...`);
  await build({
    configFile: join(repoRoot, 'vite.config.ts'),
    root: pageRoot,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
  const { server, origin } = await serve(outDir);
  const context = await launchChromiumWithProfile(profile);
  const page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => console.error('page error:', error.message));
  page.setDefaultTimeout(30 * 60_000);

  const open = async () => {
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => Boolean(globalThis.__bench));
  };

  const summary: Record<string, unknown>[] = [];
  try {
    await open();
    for (const size of sizes) {
      const seeded = await page.evaluate((n) => globalThis.__bench.seedTo(n), size);
      console.log(
        `\n=== ${seeded.snippets} snippets (${seeded.snippets * 3} fragments of 2 KB), seeded in ${round1(seeded.ms / 1000)} s`,
      );

      // A fresh page load: the engine's page cache starts empty, as after an app start.
      await open();
      if (only === 'breakdown') {
        const storeCache = await page.evaluate(() => globalThis.__bench.measureBreakdown());
        console.log(`file ${round1(storeCache.fileMB)} MB, page cache ${storeCache.cacheSize}`);
        for (const part of storeCache.parts)
          console.log(`  ${part.part}: ${round1(part.ms)} ms (${part.rows} rows)`);
        await open();
        const bigCache = await page.evaluate(
          (kb) => globalThis.__bench.measureBreakdown(kb),
          storeCache.fileMB * 1000 * 1.25,
        );
        console.log(`with a page cache of ${bigCache.cacheSize} (holds the file):`);
        for (const part of bigCache.parts)
          console.log(`  ${part.part}: ${round1(part.ms)} ms (${part.rows} rows)`);
        continue;
      }
      const list = await page.evaluate(
        (runs) => globalThis.__bench.measureList(runs),
        roundsFor(size) + 1,
      );
      const [cold, ...warm] = list;
      console.log(
        `main-list statement: cold ${round1(cold!.statementMs)} ms, warm ${warm.map((r) => round1(r.statementMs)).join(' / ')} ms` +
          ` (${cold!.rows} rows, ${round1(cold!.jsonMB)} MB of JSON)`,
      );
      console.log(
        `toSnippet over all rows: ${warm.map((r) => round1(r.toSnippetMs)).join(' / ')} ms`,
      );

      const mountMs = await page.evaluate((n) => globalThis.__bench.mountList(n), size);
      console.log(`first main list through useSnippets (mount to commit): ${round1(mountMs)} ms`);
      const updates = [];
      for (let round = 0; round < roundsFor(size); round += 1) {
        updates.push(await page.evaluate((r) => globalThis.__bench.measureUpdate(r), round));
      }
      for (const update of updates) {
        console.log(
          `updateFragment -> refreshed main list: ${round1(update.refreshMs)} ms; all refreshes done ${round1(update.settledMs)} ms;` +
            ` longest main-thread block ${round1(update.longestGapMs)} ms (longest long task ${round1(update.longestTaskMs)} ms, ${update.longTasks} long tasks)`,
        );
        console.log(
          `  statements: ${update.statements.map((s) => `${s.label} @${s.atMs} ms took ${s.ms} ms`).join('; ')}`,
        );
      }
      const heap = await page.evaluate(() => globalThis.__bench.memoryMB());
      if (heap !== null) console.log(`JS heap in use: ${Math.round(heap)} MB`);
      const bare = median(warm.map((r) => r.statementMs));
      summary.push({
        snippets: size,
        'statement cold ms': round1(cold!.statementMs),
        'statement warm ms': round1(bare),
        'toSnippet ms': round1(median(warm.map((r) => r.toSnippetMs))),
        'edit→list ms': round1(median(updates.map((u) => u.refreshMs))),
        'settled ms': round1(median(updates.map((u) => u.settledMs))),
        'longest block ms': round1(Math.max(...updates.map((u) => u.longestGapMs))),
        'edit→list / bare': round1(median(updates.map((u) => u.refreshMs)) / bare),
      });
      // Reopen the plain page before growing the library further.
      await open();
    }
    if (summary.length > 0) {
      console.log('\nsummary (medians of warm runs):');
      console.table(summary);
    }
  } finally {
    await context.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
    rmSync(outDir, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
