// Benchmark (not a test): the settings dialog's import of a large own-format file in the built app
// in headless Chromium against the stand-in backend. Prints the total time from choosing the file
// to the success notice, the longest gap between two progress updates, and the longest
// main-thread block seen while the import ran.
//
//   npx tsx bench/import.ts [--size=10000] [--fragment-bytes=2048]
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { openSettingsByHook, pageSql, signInByStorage } from '../e2e/support/appPage';
import { launchBrowser, openPage } from '../e2e/support/browser';
import { StandIn } from '../e2e/support/standIn';
import { buildWebApp, freePort, startStandIn, stopStandIn } from '../e2e/support/standInServer';
import { benchArgs } from './support/benchArgs';

const args = benchArgs();
const size = Number(args.get('size') ?? 10_000);
const fragmentBytes = Number(args.get('fragment-bytes') ?? 2048);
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
    await standIn.reset();
    const seeded = await standIn.seed({ email: 'bench-import@example.com', password: 'benchmark' });
    const text = importFile();
    const { page } = await openPage(browser);
    await signInByStorage(page, baseUrl, seeded);
    await page.goto(`${baseUrl}/app`);
    await page.getByTestId('snippet-list-panel').waitFor({ timeout: 60_000 });
    await openSettingsByHook(page, 'data');
    await page.getByRole('button', { name: 'Import Snippets from JSON' }).waitFor();

    // Progress updates and long tasks, timed inside the page.
    await page.evaluate(() => {
      const record = globalThis as unknown as {
        progressTimes: number[];
        longTasks: number[];
        lastProgress: string;
        succeededAt: number;
        failed: boolean;
      };
      record.progressTimes = [];
      record.longTasks = [];
      record.lastProgress = '';
      record.succeededAt = 0;
      record.failed = false;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) record.longTasks.push(entry.duration);
      }).observe({ type: 'longtask' });
      // Sampled rather than observed: a sample late by more than its period is itself a block.
      setInterval(() => {
        const value = document.querySelector('[data-testid="import-count"]')?.textContent ?? '';
        if (value && value !== record.lastProgress) {
          record.lastProgress = value;
          record.progressTimes.push(performance.now());
        }
        // The notice shows for a few seconds only.
        const notices = document.querySelector('[data-sonner-toaster]')?.textContent ?? '';
        if (!record.succeededAt && notices.includes('Snippets imported successfully'))
          record.succeededAt = performance.now();
        if (notices.includes('Failed to import snippets')) record.failed = true;
      }, 50);
    });

    console.log(
      `import of ${size} snippets x 3 fragments of ${fragmentBytes} bytes (${(text.length / 1024 / 1024).toFixed(1)} MB file)`,
    );
    const startLoad = load();
    const chosen = await page.evaluate(() => performance.now());
    const startedAt = Date.now();
    // From a file: the browser driver refuses a buffer of more than 50 MB.
    const file = 'build/bench-import.json';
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
    rmSync(file);
    const { progressTimes, longTasks } = await page.evaluate(() => {
      const record = globalThis as unknown as { progressTimes: number[]; longTasks: number[] };
      return { progressTimes: record.progressTimes, longTasks: record.longTasks };
    });
    const marks = [chosen, ...progressTimes, finished];
    const gaps = marks.slice(1).map((time, index) => time - marks[index]!);
    const rows = await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM fragments');
    console.log(`total, file chosen -> "Snippets imported successfully": ${ms(finished - chosen)}`);
    console.log(
      `progress updates shown: ${progressTimes.length}; longest gap between updates: ${ms(Math.max(...gaps))}`,
    );
    console.log(
      `long tasks (> 50 ms) while importing: ${longTasks.length}; longest main-thread block: ${ms(Math.max(0, ...longTasks))}`,
    );
    console.log(`fragments in the local database: ${rows[0]?.n}`);
    console.log(`load average (1 min) at the start and the end: ${startLoad} / ${load()}`);
    await page.context().close();
  } finally {
    await browser.close();
    await stopStandIn(server);
  }
}

await main();
