// Benchmark (not a test): the PDF of a snippet with a long fragment and the PNG of a shorter one,
// in real headless Chromium against production builds of the export preview page
// (web/export/testSupport/exportPreview.html), from the baseline commit's sources ("before") and
// the current ones ("after"), taken in turns in one run.
//
//   npx tsx bench/export.ts [--pdf-lines=1000] [--png-lines=200] [--runs=3] [--baseline=<commit>]
//
// Prints, for each, the median time from the click to the finished download, the processor time
// the browser's processes spent on it, their peak memory (RSS) while it ran, the load average, and
// how far the last pictures of the two builds differ, pixel by pixel.
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';
import { chromiumLaunchOptions } from '../web/testSupport/chromium';
import { baselineTree, repoRoot } from './baselineSources';
import { benchArgs, median } from './support/benchArgs';
import {
  describeDifference,
  pictureDifferenceScript,
  type PictureDifference,
} from './support/pictureDifference';
import { processFamily, treeCpuSeconds } from './support/processTimes';
import { serveStatic } from './support/staticServer';

const args = benchArgs();
const pdfLines = Number(args.get('pdf-lines') ?? 1_000);
const pngLines = Number(args.get('png-lines') ?? 200);
const runs = Number(args.get('runs') ?? 3);
// The export as it stood before its costs were looked at.
const baselineCommit = args.get('baseline') || '881eeb6';
const PREVIEW = 'export/testSupport/exportPreview.html';
const run = promisify(execFile);

/** The Chromium this script launched: its child, not the newest one on the machine. */
function ownBrowserPid(): number {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,comm='])
    .toString()
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/));
  const own = rows.find(
    ([, ppid, name]) => Number(ppid) === process.pid && /chrom/.test(name ?? ''),
  );
  if (!own) throw new Error('the launched Chromium is not a child of this process');
  return Number(own[0]);
}

/**
 * Total resident memory of the browser and its child processes, in MiB. Asked without blocking:
 * a blocked event loop would delay the download it is timing.
 */
async function browserRss(browserPid: number): Promise<number> {
  const rows = await browserFamily(browserPid);
  return rows.reduce((sum, [, , rss]) => sum + rss, 0) / 1024;
}

/** The browser's processes as [pid, ppid, rss in KiB]. */
async function browserFamily(browserPid: number): Promise<[number, number, number][]> {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,rss=']);
  const rows = stdout
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number) as [number, number, number]);
  const family = processFamily(browserPid, rows);
  return rows.filter(([pid]) => family.has(pid));
}

/** Samples the browser's memory every 100 ms until stopped; resolves to the peak. */
function sampleRss(browserPid: number) {
  let running = true;
  const peak = (async () => {
    let highest = 0;
    while (running) {
      highest = Math.max(highest, await browserRss(browserPid));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return highest;
  })();
  return async () => {
    running = false;
    return peak;
  };
}

async function measure(page: Page, browserPid: number, click: () => Promise<void>, path: string) {
  const cpuBefore = treeCpuSeconds(browserPid);
  const stop = sampleRss(browserPid);
  const started = performance.now();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 600_000 }),
    click(),
  ]);
  await download.saveAs(path);
  const ms = performance.now() - started;
  const peakMiB = await stop();
  const cpuMs = (treeCpuSeconds(browserPid) - cpuBefore) * 1000;
  return { ms, cpuMs, peakMiB, fileKiB: Math.round(statSync(path).size / 1024) };
}

async function buildPreview(root: string, outDir: string): Promise<void> {
  await build({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'error',
    build: {
      outDir,
      emptyOutDir: true,
      rolldownOptions: { input: join(root, 'web', PREVIEW) },
    },
  });
}

async function exportOnce(browser: Browser, browserPid: number, origin: string, outDir: string) {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 900 },
    acceptDownloads: true,
  });
  try {
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error('page error:', String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') console.error('page console:', message.text());
    });

    // The picture dialog stays closed here: only the PDF is measured.
    await page.goto(`${origin}/${PREVIEW}?lines=${pdfLines}&closed=1`);
    await page.getByRole('button', { name: 'Export PDF' }).waitFor({ timeout: 120_000 });
    // A person reads the export form before the click: the page has loaded what it asked for.
    await page.waitForLoadState('networkidle', { timeout: 120_000 });
    const pdfPath = join(outDir, 'bench.pdf');
    const pdf = await measure(
      page,
      browserPid,
      () => page.getByRole('button', { name: 'Export PDF' }).click({ noWaitAfter: true }),
      pdfPath,
    );
    const pages = execFileSync('pdfinfo', [pdfPath])
      .toString()
      .match(/Pages:\s+(\d+)/)?.[1];

    await page.goto(`${origin}/${PREVIEW}?lines=${pngLines}`);
    await page
      .locator('[data-testid="screenshot-preview"] .cm-content')
      .waitFor({ timeout: 120_000 });
    const pngPath = join(outDir, 'bench.png');
    const png = await measure(
      page,
      browserPid,
      () => page.getByRole('button', { name: 'Download Screenshot' }).click({ noWaitAfter: true }),
      pngPath,
    );
    return { pdf: { ...pdf, pages }, png: { ...png, path: pngPath } };
  } finally {
    await context.close();
  }
}

async function main() {
  const variants = {
    before: baselineTree(baselineCommit),
    after: repoRoot,
  };
  const served: Record<string, { origin: string; outDir: string }> = {};
  const servers = [];
  for (const [name, root] of Object.entries(variants)) {
    const outDir = join(repoRoot, 'build', `bench-export-${name}`);
    await buildPreview(root, outDir);
    // The export needs no backend: the built page is served as static files, on a port the
    // system picks as it binds.
    const { server, origin } = await serveStatic(outDir);
    servers.push(server);
    served[name] = { origin, outDir };
  }
  const browser = await chromium.launch(chromiumLaunchOptions);
  const results: Record<string, Awaited<ReturnType<typeof exportOnce>>[]> = {};
  const loads: number[] = [];
  let difference: PictureDifference;
  try {
    const browserPid = ownBrowserPid();
    for (let round = 0; round < runs; round += 1) {
      for (const [name, { origin, outDir }] of Object.entries(served)) {
        loads.push(loadavg()[0]!);
        const result = await exportOnce(browser, browserPid, origin, outDir);
        console.log(
          `${name}, run ${round + 1} (load ${loads.at(-1)!.toFixed(1)}): PDF ${seconds(result.pdf.ms)} s (processor ${seconds(result.pdf.cpuMs)} s), PNG ${seconds(result.png.ms)} s (processor ${seconds(result.png.cpuMs)} s)`,
        );
        (results[name] ??= []).push(result);
      }
    }
    difference = await pictureDifference(
      browser,
      [results.before!, results.after!].map((list) => list.at(-1)!.png.path) as [string, string],
    );
  } finally {
    await browser.close();
    for (const server of servers) server.close();
  }
  console.log(
    `\nbefore = ${baselineCommit}; median of ${runs} runs; load average ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}`,
  );
  for (const [name, list] of Object.entries(results)) {
    const pdf = list.map((result) => result.pdf);
    const png = list.map((result) => result.png);
    console.log(
      `${name}: PDF, ${pdfLines}-line fragment: ${seconds(median(pdf.map((r) => r.ms)))} s (browser processor time ${seconds(median(pdf.map((r) => r.cpuMs)))} s), peak ${Math.round(Math.max(...pdf.map((r) => r.peakMiB)))} MiB, ${pdf[0]!.pages} pages, ${pdf[0]!.fileKiB} KiB`,
    );
    console.log(
      `${name}: PNG, ${pngLines}-line fragment: ${seconds(median(png.map((r) => r.ms)))} s (browser processor time ${seconds(median(png.map((r) => r.cpuMs)))} s), peak ${Math.round(Math.max(...png.map((r) => r.peakMiB)))} MiB, ${png[0]!.fileKiB} KiB`,
    );
  }
  console.log(`PNG before → after: ${describeDifference(difference)}`);
}

/** The last pictures of the two builds compared in a blank page of the same browser. */
async function pictureDifference(browser: Browser, paths: [string, string]) {
  const page = await browser.newPage();
  try {
    const pictures = paths.map((path) => readFileSync(path).toString('base64')) as [string, string];
    return await page.evaluate<PictureDifference>(
      `(async () => { ${pictureDifferenceScript(pictures)} })()`,
    );
  } finally {
    await page.close();
  }
}

const seconds = (ms: number) => Math.round(ms / 100) / 10;

await main();
