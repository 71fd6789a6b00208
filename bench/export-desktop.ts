// Benchmark (not a test): the code picture of a 200-line fragment in the desktop window's engine
// (WebKitGTK's MiniBrowser under Xvfb), from the baseline commit's sources ("before") and the
// current ones ("after"), taken in turns in one run on production builds of the export preview
// page (web/export/testSupport/exportPreview.html).
//
//   npx tsx bench/export-desktop.ts [--png-lines=200] [--runs=3] [--baseline=<commit>]
//
// Prints, for each, the median time from the click to the download being handed to the browser
// (the file itself is kept in the page, so no save dialog opens), the processor time of the
// engine's processes, the load average, and how far the last pictures of the two builds differ,
// pixel by pixel; and, for each picture, whether its line numbers stood beside their lines.
import { writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { build } from 'vite';
import { baselineTree, repoRoot } from './baselineSources';
import { benchArgs, median } from './support/benchArgs';
import {
  describeGutterAlignment,
  watchGutterAlignmentScript,
  type GutterAlignment,
} from '../web/export/testSupport/gutterAlignment';
import {
  describeDifference,
  pictureDifferenceScript,
  type PictureDifference,
} from './support/pictureDifference';
import { treeCpuSeconds } from './support/processTimes';
import { serveStatic } from './support/staticServer';
import { startWebKit, type WebKitSession } from './support/webkitDriver';

const args = benchArgs();
const pngLines = Number(args.get('png-lines') ?? 200);
const runs = Number(args.get('runs') ?? 3);
const baselineCommit = args.get('baseline') || 'c18ea4b';
const PREVIEW = 'export/testSupport/exportPreview.html';

// In the page: the preview shows the code coloured, once its language has loaded, as a person
// sees it before the click.
const PREVIEW_COLOURED = `
  while (!document.querySelector('[data-testid="screenshot-preview"] .cm-line span'))
    await new Promise((resolve) => setTimeout(resolve, 50));
`;

// In the page: keeps the downloaded file instead of saving it, clicks the button and waits for
// the success notice; answers the time taken, the file's bytes (base64) and whether the line
// numbers stood beside their lines when the copy began.
const CLICK_AND_WAIT = `
  ${watchGutterAlignmentScript}
  let kept = null;
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => ((kept = blob), createObjectURL(blob));
  HTMLAnchorElement.prototype.click = function () {};
  const done = () => document.body.innerText.includes('Screenshot downloaded successfully!');
  const failed = () => document.body.innerText.includes('Failed to generate screenshot');
  const button = [...document.querySelectorAll('button')].find((b) =>
    b.textContent.includes('Download Screenshot'));
  const started = performance.now();
  await new Promise((resolve, reject) => {
    const observer = new MutationObserver(() => {
      if (done()) resolve();
      if (failed()) reject(new Error('Failed to generate screenshot'));
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    button.click();
  });
  const ms = performance.now() - started;
  const bytes = new Uint8Array(await kept.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { ms, png: btoa(text), alignment: window.gutterAlignment };
`;

async function buildPreview(root: string, outDir: string): Promise<void> {
  await build({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true, rolldownOptions: { input: join(root, 'web', PREVIEW) } },
  });
}

async function pictureOnce(webkit: WebKitSession, origin: string, outDir: string) {
  await webkit.navigate(`${origin}/${PREVIEW}?lines=${pngLines}`);
  await webkit.run(PREVIEW_COLOURED);
  const cpuBefore = treeCpuSeconds(webkit.browserPid);
  const { ms, png, alignment } = await webkit.run<{
    ms: number;
    png: string;
    alignment: GutterAlignment;
  }>(CLICK_AND_WAIT);
  const cpuMs = (treeCpuSeconds(webkit.browserPid) - cpuBefore) * 1000;
  const path = join(outDir, 'bench-desktop.png');
  writeFileSync(path, Buffer.from(png, 'base64'));
  return { ms, cpuMs, path, png, alignment };
}

async function main() {
  const variants = { before: baselineTree(baselineCommit), after: repoRoot };
  const served: Record<string, { origin: string; outDir: string }> = {};
  const servers = [];
  for (const [name, root] of Object.entries(variants)) {
    const outDir = join(repoRoot, 'build', `bench-export-desktop-${name}`);
    await buildPreview(root, outDir);
    const { server, origin } = await serveStatic(outDir);
    servers.push(server);
    served[name] = { origin, outDir };
  }
  const webkit = await startWebKit();
  const results: Record<string, Awaited<ReturnType<typeof pictureOnce>>[]> = {};
  const loads: number[] = [];
  let difference: PictureDifference;
  try {
    for (let round = 0; round < runs; round += 1) {
      for (const [name, { origin, outDir }] of Object.entries(served)) {
        loads.push(loadavg()[0]!);
        const result = await pictureOnce(webkit, origin, outDir);
        console.log(
          `${name}, run ${round + 1} (load ${loads.at(-1)!.toFixed(1)}): PNG ${seconds(result.ms)} s (processor ${seconds(result.cpuMs)} s); gutter aligned: ${describeGutterAlignment(result.alignment)}`,
        );
        (results[name] ??= []).push(result);
      }
    }
    difference = await webkit.run<PictureDifference>(
      pictureDifferenceScript([results.before!.at(-1)!.png, results.after!.at(-1)!.png]),
    );
  } finally {
    await webkit.close();
    for (const server of servers) server.close();
  }
  console.log(
    `\nWebKitGTK; before = ${baselineCommit}; median of ${runs} runs; load average ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}`,
  );
  for (const [name, list] of Object.entries(results))
    console.log(
      `${name}: PNG, ${pngLines}-line fragment: ${seconds(median(list.map((r) => r.ms)))} s (engine processor time ${seconds(median(list.map((r) => r.cpuMs)))} s), ${list[0]!.path}`,
    );
  console.log(`before → after: ${describeDifference(difference)}`);
}

const seconds = (ms: number) => Math.round(ms / 100) / 10;

await main();
