import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { signInByStorage } from './support/appPage';
import { openPage } from './support/browser';
import { eventually, StandIn, type SeededUser } from './support/standIn';
import { animationsDone } from './support/settled';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, snippetRow, type Row } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/sharing-and-export';

const longCode = Array.from(
  { length: 400 },
  (_, i) => `line_${i + 1} = ${i + 1}  # row ${i + 1}`,
).join('\n');

function seedRows(): Record<string, Row[]> {
  return {
    folders: [{ id: 'fo-1', name: 'Utilities', icon: null, parent_id: null }],
    tags: [
      { id: 'tg-1', name: 'sorting', color: 'bg-blue-200' },
      { id: 'tg-2', name: 'python', color: 'bg-green-200' },
    ],
    snippets: [
      snippetRow('sn-1', 'Sorting helpers', {
        description: 'Helpers for **sorting** lists.',
        folder_id: 'fo-1',
        tags: ['tg-1', 'tg-2'],
      }),
    ],
    fragments: [
      fragmentRow('fr-1', 'sn-1', 'Bubble sort', 0, {
        content: 'def bubble(items):\n    return sorted(items)\n',
        language: 'python',
      }),
      fragmentRow('fr-2', 'sn-1', 'Long listing', 1, { content: longCode, language: 'python' }),
      fragmentRow('fr-3', 'sn-1', '', 2, { content: 'print("third")', language: 'python' }),
    ],
  };
}

const suite = browserForSuite();
let seeded: SeededUser;

beforeAll(() => {
  mkdirSync(ARTIFACTS, { recursive: true });
});

/** A fresh stand-in holding only the owner and the seeded library. */
async function seedOwner(): Promise<void> {
  await standIn.reset();
  seeded = await standIn.seed({
    email: 'ada@example.com',
    password: 'correct horse battery',
    rows: seedRows(),
  });
}

async function openOwner(): Promise<Page> {
  const { page } = await openPage(suite.browser, { viewport: { width: 1280, height: 900 } });
  await signInByStorage(page, baseUrl, seeded);
  await page.evaluate(() => {
    localStorage.setItem('selectedSnippetId', JSON.stringify('sn-1'));
    localStorage.setItem('theme', JSON.stringify('light'));
  });
  await page.goto(`${baseUrl}/app`);
  await page.getByLabel('Snippet title').waitFor({ timeout: 90_000 });
  return page;
}

/** A visitor without an account: a fresh browser profile. */
async function openVisitor(path: string): Promise<Page> {
  const { page } = await openPage(suite.browser);
  await page.goto(`${baseUrl}${path}`);
  return page;
}

async function sharedFlag(): Promise<unknown> {
  const rows = await standIn.rows<{ id: string; is_shared: unknown }>('snippets');
  return rows.find((row) => row.id === 'sn-1')?.is_shared;
}

describe('sharing', { timeout: 240_000 }, () => {
  beforeAll(seedOwner);

  it('switches sharing on, shows the link, and a visitor without an account reads the snippet', async () => {
    const page = await openOwner();
    await page.getByRole('button', { name: 'Share snippet' }).click();
    const dialog = page.getByRole('dialog', { name: 'Share snippet' });
    await dialog.getByText('Sharing disabled').waitFor();
    await dialog.getByRole('switch').click();
    const link = dialog.getByRole('textbox', { name: 'Public link' });
    await link.waitFor({ timeout: 15_000 });
    const address = await link.inputValue();
    expect(address).toBe(`${baseUrl}/snip/sn-1`);
    await dialog.getByText('Sharing enabled').waitFor();
    expect(await eventually(sharedFlag, (flag) => flag === true || flag === 1)).toBeTruthy();
    await page.screenshot({ path: join(ARTIFACTS, 'share-dialog.png') });

    const visitor = await openVisitor('/snip/sn-1');
    await visitor.getByRole('heading', { name: 'Sorting helpers' }).waitFor({ timeout: 20_000 });
    expect(await visitor.getByText('sorting', { exact: true }).evaluate((el) => el.tagName)).toBe(
      'STRONG',
    );
    const tabs = visitor.getByRole('tab');
    expect(await tabs.allTextContents()).toEqual(['Bubble sort', 'Long listing', '']);
    expect(await tabs.first().getAttribute('aria-selected')).toBe('true');
    await visitor.locator('.cm-content').first().waitFor();
    expect(await visitor.locator('.cm-content').first().textContent()).toContain(
      'def bubble(items):',
    );
    expect(await visitor.locator('.cm-content').first().getAttribute('contenteditable')).toBe(
      'false',
    );
    await visitor.screenshot({ path: join(ARTIFACTS, 'shared-page.png'), fullPage: true });
    await visitor.getByRole('link', { name: 'Join for free' }).click();
    await visitor.waitForURL(/\/auth\?mode=register$/);
    await visitor.context().close();

    await dialog.getByRole('switch').click();
    await dialog.getByText('Sharing disabled').waitFor({ timeout: 15_000 });
    expect(await dialog.getByRole('textbox', { name: 'Public link' }).count()).toBe(0);
    expect(await eventually(sharedFlag, (flag) => flag === false || flag === 0)).toBeFalsy();

    // The visitor may no longer read the row; the owner still may, and is told it is not shared.
    const refused = await openVisitor('/snip/sn-1');
    await refused.getByText('Snippet not found').waitFor({ timeout: 20_000 });
    await refused.context().close();
    await page.goto(`${baseUrl}/snip/sn-1`);
    await page.getByText('This snippet is not shared').waitFor({ timeout: 20_000 });
    await page.context().close();
  });

  it('tells a visitor that a missing snippet is not found, with the way home', async () => {
    const visitor = await openVisitor('/snip/no-such-snippet');
    const message = visitor.getByText('Snippet not found');
    await message.waitFor({ timeout: 20_000 });
    expect(await message.evaluate((el) => el.className)).toContain('text-destructive');
    await visitor.screenshot({ path: join(ARTIFACTS, 'not-found.png') });
    await visitor.getByRole('link', { name: 'Return to home' }).click();
    await visitor.waitForURL(/\/auth$/);
    await visitor.context().close();
  });
});

describe('export', { timeout: 240_000 }, () => {
  beforeAll(seedOwner);

  it('downloads the code picture as a PNG at twice the preview size', async () => {
    const page = await openOwner();
    await page.getByRole('button', { name: 'Create code screenshot' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create Code Screenshot' });
    await dialog.getByTestId('screenshot-preview').locator('.cm-content').waitFor();
    expect(await dialog.getByLabel('Title').inputValue()).toBe('Bubble sort');
    // The preview grows once its language support and fonts are in: measure it after both.
    const preview = dialog.getByTestId('screenshot-preview');
    await preview.locator('.cm-content span', { hasText: 'def' }).first().waitFor();
    await animationsDone(dialog);
    const box = await dialog.getByTestId('screenshot-preview').boundingBox();
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      dialog.getByRole('button', { name: 'Download Screenshot' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('bubble-sort.png');
    const path = join(ARTIFACTS, 'bubble-sort.png');
    await download.saveAs(path);
    const bytes = readFileSync(path);
    expect({ width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) }).toEqual({
      width: Math.round(box!.width) * 2,
      height: Math.round(box!.height) * 2,
    });
    await page.getByText('Screenshot downloaded successfully!').waitFor();
    await page.context().close();
  });

  it('downloads the PDF, whose text holds the snippet and breaks the long fragment across pages', async () => {
    const page = await openOwner();
    await page.getByRole('button', { name: 'Export as PDF' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export Snippet as PDF' });
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 60_000 }),
      dialog.getByRole('button', { name: 'Export PDF' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('sorting-helpers.pdf');
    const path = join(ARTIFACTS, 'sorting-helpers.pdf');
    await download.saveAs(path);
    await page.getByText('PDF exported successfully!').waitFor();

    const pages = execFileSync('pdftotext', ['-layout', path, '-'])
      .toString()
      .split('\f')
      .filter((p) => p.trim());
    expect(pages.length).toBeGreaterThanOrEqual(3);
    const first = pages[0]!;
    for (const text of [
      'Sorting helpers',
      'Helpers for **sorting** lists.',
      'Folder: Utilities',
      'Tags: sorting, python',
      'Bubble sort',
      'Language: python',
      'def bubble(items):',
      'Long listing',
    ]) {
      expect(first).toContain(text);
    }
    pages.forEach((text, index) => expect(text).toContain(`Page ${index + 1} of ${pages.length}`));
    const all = pages.join('\n');
    for (const n of [1, 200, 400]) {
      expect(all).toMatch(new RegExp(`line_${n} = ${n}\\s+# row ${n}\\b`));
    }
    expect(pages.at(-1)).toContain('Fragment 3');
    expect(pages.at(-1)).toContain('print("third")');
    expect(all).toContain('Created with');
    execFileSync('pdftoppm', [
      '-r',
      '80',
      '-png',
      '-f',
      '2',
      '-l',
      '2',
      path,
      join(ARTIFACTS, 'pdf-page'),
    ]);
    await page.context().close();
  });
});
