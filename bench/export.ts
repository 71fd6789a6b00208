// Benchmark (not a test): the PDF of a snippet with a 20,000-line fragment and the PNG of a
// 500-line fragment, in real headless Chromium against a production build of the export preview
// page (web/export/testSupport/exportPreview.html).
//
//   npx tsx bench/export.ts [--pdf-lines=20000] [--png-lines=500]
//
// Prints, for each, the time from the click to the finished download and the peak memory (RSS)
// of the browser's processes while it ran.
import { execFileSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Page } from 'playwright-core';
import { build } from 'vite';
import { chromiumLaunchOptions } from '../web/testSupport/chromium';
import { benchArgs } from './support/benchArgs';
import { serveStatic } from './support/staticServer';

const args = benchArgs();
const pdfLines = Number(args.get('pdf-lines') ?? 20_000);
const pngLines = Number(args.get('png-lines') ?? 500);
const root = fileURLToPath(new URL('..', import.meta.url));
const OUT_DIR = join(root, 'build/bench-export-web');
const PREVIEW = 'export/testSupport/exportPreview.html';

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

/** Total resident memory of the browser and its child processes, in MiB. */
function browserRss(browserPid: number): number {
  const table = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss=']).toString().trim().split('\n');
  const rows = table.map(
    (line) => line.trim().split(/\s+/).map(Number) as [number, number, number],
  );
  const family = new Set([browserPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of rows)
      if (family.has(ppid) && !family.has(pid)) {
        family.add(pid);
        grew = true;
      }
  }
  return rows.filter(([pid]) => family.has(pid)).reduce((sum, [, , rss]) => sum + rss, 0) / 1024;
}

async function measure(page: Page, browserPid: number, click: () => Promise<void>, path: string) {
  let peak = browserRss(browserPid);
  const sampler = setInterval(() => (peak = Math.max(peak, browserRss(browserPid))), 100);
  const started = performance.now();
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 600_000 }),
    click(),
  ]);
  await download.saveAs(path);
  const ms = performance.now() - started;
  clearInterval(sampler);
  return {
    seconds: Math.round(ms / 100) / 10,
    peakMiB: Math.round(peak),
    fileKiB: Math.round(statSync(path).size / 1024),
  };
}

async function main() {
  await build({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'error',
    build: {
      outDir: OUT_DIR,
      emptyOutDir: true,
      rolldownOptions: { input: join(root, 'web', PREVIEW) },
    },
  });
  // The export needs no backend: the built page is served as static files, on a port the
  // system picks as it binds.
  const { server, origin } = await serveStatic(OUT_DIR);
  const browser = await chromium.launch(chromiumLaunchOptions);
  try {
    const browserPid = ownBrowserPid();
    const context = await browser.newContext({
      viewport: { width: 1280, height: 900 },
      acceptDownloads: true,
    });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error('page error:', String(error)));
    page.on('console', (message) => {
      if (message.type() === 'error') console.error('page console:', message.text());
    });

    // The picture dialog stays closed here: only the PDF is measured.
    await page.goto(`${origin}/${PREVIEW}?lines=${pdfLines}&closed=1`);
    await page.getByRole('button', { name: 'Export PDF' }).waitFor({ timeout: 120_000 });
    const pdf = await measure(
      page,
      browserPid,
      () => page.getByRole('button', { name: 'Export PDF' }).click({ noWaitAfter: true }),
      join(OUT_DIR, 'bench.pdf'),
    );
    const pages = execFileSync('pdfinfo', [join(OUT_DIR, 'bench.pdf')])
      .toString()
      .match(/Pages:\s+(\d+)/)?.[1];
    console.log(
      `PDF, ${pdfLines}-line fragment: ${pdf.seconds} s, peak ${pdf.peakMiB} MiB, ${pages} pages, ${pdf.fileKiB} KiB`,
    );

    await page.goto(`${origin}/${PREVIEW}?lines=${pngLines}`);
    await page
      .locator('[data-testid="screenshot-preview"] .cm-content')
      .waitFor({ timeout: 120_000 });
    const png = await measure(
      page,
      browserPid,
      () => page.getByRole('button', { name: 'Download Screenshot' }).click({ noWaitAfter: true }),
      join(OUT_DIR, 'bench.png'),
    );
    console.log(
      `PNG, ${pngLines}-line fragment: ${png.seconds} s, peak ${png.peakMiB} MiB, ${png.fileKiB} KiB`,
    );
  } finally {
    await browser.close();
    server.close();
  }
}

await main();
