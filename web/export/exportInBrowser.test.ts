// @vitest-environment node
// The picture and the PDF in headless Chromium: what jsdom cannot show (the rendered PNG, its
// size, the downloaded files).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromiumWithProfile } from '@/testSupport/chromium';
import { watchGutterAlignmentScript } from './testSupport/gutterAlignment';

const projectRoot = fileURLToPath(new URL('../..', import.meta.url));
const artifactsDir = join(projectRoot, 'test-artifacts', 'export');

let server: ViteDevServer;
let context: BrowserContext;
let page: Page;
let previewUrl: string;
let userDataDir: string;

beforeAll(async () => {
  server = await createServer({
    configFile: join(projectRoot, 'vite.config.ts'),
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, hmr: false },
  });
  await server.listen();
  previewUrl = new URL('export/testSupport/exportPreview.html', server.resolvedUrls?.local[0]).href;
  userDataDir = mkdtempSync(join(tmpdir(), 'tavrin-export-chromium-'));
  context = await launchChromiumWithProfile(userDataDir, {
    viewport: { width: 1280, height: 900 },
    acceptDownloads: true,
  });
  page = context.pages()[0] ?? (await context.newPage());
  // The dev server compiles the page on its first load, tens of seconds on a busy machine: the
  // page's limits only catch a hang.
  page.setDefaultTimeout(100_000);
  mkdirSync(artifactsDir, { recursive: true });
}, 120_000);

afterAll(async () => {
  await context?.close();
  await server?.close();
  if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
});

async function open(query = '') {
  await page.goto(`${previewUrl}${query}`);
  await page.getByTestId('screenshot-preview').waitFor();
  await page.locator('.cm-content').first().waitFor();
}

/** Width and height from a PNG's header. */
function pngSize(bytes: Buffer) {
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

/** The highest opacity in the 3 × 3 pixels at each corner of a PNG, read back in the page. */
function cornerOpacity(bytes: Buffer): Promise<number[]> {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d')!;
    context.drawImage(image, 0, 0);
    const right = image.width - 3;
    const bottom = image.height - 3;
    return [
      [0, 0],
      [right, 0],
      [0, bottom],
      [right, bottom],
    ].map(([x, y]) => {
      const data = context.getImageData(x!, y!, 3, 3).data;
      let opacity = 0;
      for (let i = 3; i < data.length; i += 4) opacity = Math.max(opacity, data[i]!);
      return opacity;
    });
  }, bytes.toString('base64'));
}

/**
 * The largest and the mean difference (of 255, in any colour channel) between the preview as the
 * page shows it and the picture at half its size, over the backdrop around the card: the band the
 * card's shadow falls on. The edges of the backdrop and of the card are left out, where rounding
 * and half pixels differ.
 */
function shadowBandDifference(shown: Buffer, picture: Buffer) {
  return page.evaluate(
    async ([shownBase64, pictureBase64]) => {
      const pixels = async (base64: string) => {
        const image = new Image();
        image.src = `data:image/png;base64,${base64}`;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d')!;
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const [page, drawn] = await Promise.all([pixels(shownBase64!), pixels(pictureBase64!)]);
      const backdrop = document.querySelector<HTMLElement>('[data-testid="screenshot-preview"]')!;
      const card = backdrop.firstElementChild as HTMLElement;
      const padding = parseFloat(getComputedStyle(backdrop).paddingLeft);
      const inCard = (x: number, y: number) =>
        x >= padding - 2 &&
        x < padding + card.offsetWidth + 2 &&
        y >= padding - 2 &&
        y < padding + card.offsetHeight + 2;
      let largest = 0;
      let sum = 0;
      let count = 0;
      for (let y = 10; y < page.height - 10; y += 1)
        for (let x = 10; x < page.width - 10; x += 1) {
          if (inCard(x, y)) continue;
          for (let channel = 0; channel < 3; channel += 1) {
            let half = 0;
            for (const [dx, dy] of [
              [0, 0],
              [1, 0],
              [0, 1],
              [1, 1],
            ])
              half += drawn.data[((2 * y + dy!) * drawn.width + 2 * x + dx!) * 4 + channel]!;
            const difference = Math.abs(half / 4 - page.data[(y * page.width + x) * 4 + channel]!);
            largest = Math.max(largest, difference);
            sum += difference;
            count += 1;
          }
        }
      return { largest, mean: sum / count };
    },
    [shown.toString('base64'), picture.toString('base64')],
  );
}

async function downloadPicture(name: string) {
  const [download] = await Promise.all([
    page.waitForEvent('download', { timeout: 110_000 }),
    page
      .getByRole('button', { name: 'Download Screenshot' })
      .click({ noWaitAfter: true, timeout: 110_000 }),
  ]);
  const path = join(artifactsDir, name);
  await download.saveAs(path);
  return { fileName: download.suggestedFilename(), bytes: readFileSync(path) };
}

describe('code picture in Chromium', { timeout: 240_000 }, () => {
  it('downloads a PNG of the preview at twice its size, named by the title', async () => {
    await open();
    await page.getByLabel('Title').fill('My  Sort Routine');
    const box = await page.getByTestId('screenshot-preview').boundingBox();
    const { fileName, bytes } = await downloadPicture('picture.png');
    expect(fileName).toBe('my-sort-routine.png');
    expect(bytes.subarray(1, 4).toString()).toBe('PNG');
    expect(pngSize(bytes)).toEqual({
      width: Math.round(box!.width) * 2,
      height: Math.round(box!.height) * 2,
    });
    // Outside the rounded backdrop the picture is transparent: no fill and no shadow.
    expect(await cornerOpacity(bytes)).toEqual([0, 0, 0, 0]);
    await page.getByText('Screenshot downloaded successfully!').waitFor();
    await page.screenshot({ path: join(artifactsDir, 'picture-dialog.png') });
  });

  // A card too small for the stretched shadow has its shadow blurred whole.
  it.each([
    { query: '', switches: [] },
    { query: '?lines=1', switches: ['Window Controls', 'Hide Watermark'] },
  ])(
    "draws the card's soft shadow as the page shows it ($query $switches)",
    async ({ query, switches }) => {
      await open(query);
      for (const name of switches) await page.getByRole('switch', { name }).click();
      await expect
        .poll(() => page.locator('[data-picture-card] img').count())
        .toBe(switches.length ? 0 : 1);
      const shown = await page.getByTestId('screenshot-preview').screenshot();
      const { bytes } = await downloadPicture('picture-shadow.png');
      // Without the shadow the largest difference is above 30 and the mean above 1.5.
      const { largest, mean } = await shadowBandDifference(shown, bytes);
      expect(largest).toBeLessThanOrEqual(6);
      expect(mean).toBeLessThanOrEqual(1);
    },
  );

  it('keeps a 16-pixel backdrop border at the smallest padding, dark', async () => {
    await open('?theme=dark');
    expect(await page.getByRole('switch', { name: 'Dark Mode' }).getAttribute('aria-checked')).toBe(
      'true',
    );
    await page.getByRole('slider').focus();
    await page.keyboard.press('Home');
    await page.getByText('16px').waitFor();
    const offsets = await page.getByTestId('screenshot-preview').evaluate((backdrop) => {
      const card = backdrop.firstElementChild!.getBoundingClientRect();
      const outer = backdrop.getBoundingClientRect();
      return [
        card.left - outer.left,
        card.top - outer.top,
        outer.right - card.right,
        outer.bottom - card.bottom,
      ];
    });
    expect(offsets.map(Math.round)).toEqual([16, 16, 16, 16]);
    await downloadPicture('picture-dark.png');
  });

  it('pictures every line of a long fragment, each beside its number', async () => {
    await open('?lines=150');
    // Wrapped lines are where estimated heights differ from real ones.
    const wrapped = await page.locator('.cm-content > .cm-line').evaluateAll((lines) => {
      const row = lines[0]!.getBoundingClientRect().height;
      return lines.filter((line) => line.getBoundingClientRect().height > row * 1.5).length;
    });
    expect(wrapped).toBeGreaterThan(0);
    await page.evaluate(`(() => { ${watchGutterAlignmentScript} })()`);
    const { bytes } = await downloadPicture('picture-150.png');
    expect(await page.evaluate('window.gutterAlignment')).toEqual({
      checked: true,
      firstOff: null,
    });
    const { height } = pngSize(bytes);
    expect(height).toBeGreaterThan(150 * 2 * 15);
    // The code view draws only lines near the window; the picture must hold text all the way down.
    const inkByBand = await page.evaluate(async (base64) => {
      const image = new Image();
      image.src = `data:image/png;base64,${base64}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d')!;
      context.drawImage(image, 0, 0);
      const bands = 10;
      return Array.from({ length: bands }, (_, band) => {
        const top = Math.floor(((band + 0.5) / bands) * image.height);
        const data = context.getImageData(300, top, image.width - 600, 200).data;
        let ink = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i]! < 120 && data[i + 1]! < 120) ink += 1;
        return ink;
      });
    }, bytes.toString('base64'));
    for (const ink of inkByBand) expect(ink).toBeGreaterThan(50);
  });
});

describe('PDF export in Chromium', { timeout: 120_000 }, () => {
  it('downloads a PDF whose text has the title, headings, code and page numbers', async () => {
    await open();
    await page.keyboard.press('Escape');
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Export PDF' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('sorting-helpers.pdf');
    const path = join(artifactsDir, 'preview.pdf');
    await download.saveAs(path);
    await page.getByText('PDF exported successfully!').waitFor();
    const text = execFileSync('pdftotext', ['-layout', path, '-']).toString();
    expect(text).toContain('Sorting helpers');
    expect(text).toContain('Tags: sorting');
    expect(text).toContain('Quick sort');
    expect(text).toContain('Fragment 2');
    expect(text).toContain('export function quickSort(items: number[]): number[] {');
    expect(text).toContain('Page 1 of 1');
  });
});
