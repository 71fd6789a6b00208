import { mkdirSync } from 'node:fs';
import type { Browser, Page, Request } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { pageSql } from './support/appPage';
import type { ConsoleRecord } from './support/browser';
import { expectNothingWithin } from './support/settled';
import { browserForSuite } from './support/suiteBrowser';
import { StandIn } from './support/standIn';
import {
  fragmentRow,
  openSnippetWorkspace,
  snippetRow,
  type Row,
} from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/ai-assistance';

const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 15_000, ...options });

const openSnippet = (browser: Browser, rows: Record<string, Row[]>, openId: string, width = 1280) =>
  openSnippetWorkspace(browser, standIn, baseUrl, rows, openId, { width });

const snippetOf = async (page: Page, id: string) =>
  (
    await pageSql<Row>(
      page,
      'SELECT title, description, folder_id, tags FROM snippets WHERE id = ?',
      [id],
    )
  )[0]!;

const fragmentsOf = (page: Page, snippetId: string) =>
  pageSql<Row>(
    page,
    'SELECT id, title, content, language FROM fragments WHERE snippet_id = ? ORDER BY order_index',
    [snippetId],
  );

async function tagNamesOf(page: Page, snippetId: string): Promise<string[]> {
  const ids = JSON.parse(String((await snippetOf(page, snippetId)).tags ?? '[]')) as string[];
  const tags = await pageSql<{ id: string; name: string }>(page, 'SELECT id, name FROM tags');
  return ids.map((id) => tags.find((tag) => tag.id === id)?.name ?? `?${id}`);
}

async function folderNameOf(page: Page, snippetId: string): Promise<string | null> {
  const folderId = (await snippetOf(page, snippetId)).folder_id;
  if (!folderId) return null;
  return (await pageSql<Row>(page, 'SELECT name FROM folders WHERE id = ?', [folderId]))[0]
    ?.name as string;
}

const editorText = (page: Page) =>
  page.locator('[data-testid="fragment-pane"] .cm-content').first().innerText();

const pageErrors = (lines: ConsoleRecord[]) => lines.filter((line) => line.type === 'pageerror');

/**
 * Holds the first call of a function until released, then lets the stand-in answer it; the
 * release resolves once the page has the whole answer (or has dropped the request).
 */
async function holdFirstCall(page: Page, name: string) {
  const held: (() => Promise<void>)[] = [];
  await page.route(`**/functions/v1/${name}`, async (route) => {
    if (held.length > 0) return route.continue();
    const request = route.request();
    const over = new Promise<void>((resolve) => {
      const settle = (done: Request) => {
        if (done === request) resolve();
      };
      page.on('requestfinished', settle);
      page.on('requestfailed', settle);
    });
    let release!: () => void;
    const released = new Promise<void>((resolve) => (release = resolve));
    held.push(async () => {
      release();
      await over;
    });
    await released;
    await route.continue();
  });
  return held;
}

const WIDGETS = `export function debounceInput(callback, wait) {
  let timer;
  return (...args) => {
    clearTimeout(timer);
    timer = setTimeout(() => callback(...args), wait);
  };
}`;

/** One fragment, "keep me", that a failed or cancelled code generation must leave alone. */
const keepMeRows = () => ({
  snippets: [snippetRow('s-1', 'New Snippet')],
  fragments: [fragmentRow('f-1', 's-1', 'Main', 0, { content: 'keep me', language: 'python' })],
});

/** Opens the code-generation panel from the fragment toolbar and types the prompt. */
async function openCodePanel(page: Page, prompt: string) {
  await page.getByTestId('fragment-toolbar').getByRole('button', { name: 'Generate' }).click();
  const panel = page.getByTestId('code-generation-panel');
  await panel.getByLabel('Code prompt').fill(prompt);
  return panel;
}

const metadataRows = () => ({
  snippets: [
    snippetRow('s-1', 'Old helpers', {
      description: 'Written long ago',
      folder_id: 'fo-1',
      tags: ['t-1'],
    }),
  ],
  fragments: [
    fragmentRow('f-1', 's-1', 'first', 0, { content: WIDGETS, language: 'plaintext' }),
    fragmentRow('f-2', 's-1', 'second', 1, {
      content: 'def parse_rows(text):\n    return text.splitlines()\n',
      language: 'plaintext',
    }),
  ],
  folders: [{ id: 'fo-1', name: 'Archive', icon: null, parent_id: null }],
  tags: [{ id: 't-1', name: 'legacy', color: 'bg-blue-200' }],
});

describe('AI assistance', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('fills in the metadata from the code, creating tags and a folder, and Undo puts it back', async () => {
    const opened = await openSnippet(suite.browser, metadataRows(), 's-1');
    const { page, consoleLines } = opened;
    // The folder list has arrived, so the snapshot can name the folder.
    await page.getByTestId('snippet-detail').getByRole('button', { name: 'Archive' }).waitFor();
    await page.getByRole('button', { name: 'Auto-generate metadata' }).click();

    const success = page.getByText('Metadata generated successfully!');
    await success.waitFor();
    // The notice and its Undo stay while the pointer rests on them.
    await success.hover();
    await poll(() => page.getByLabel('Snippet title').inputValue()).toBe('Debounce Input');
    await poll(async () => (await snippetOf(page, 's-1')).title).toBe('Debounce Input');
    const description = String((await snippetOf(page, 's-1')).description);
    expect(description).toContain('`debounceInput`');
    // Tags are lower-cased and joined with the default "-"; missing ones were created silently.
    const tags = await tagNamesOf(page, 's-1');
    expect(tags).toContain('javascript');
    expect(tags.every((name) => name === name.toLowerCase() && !/\s/.test(name))).toBe(true);
    expect(await folderNameOf(page, 's-1')).toBe('JavaScript');
    const fragments = await fragmentsOf(page, 's-1');
    expect(fragments.map((f) => f.language)).toEqual(['javascript', 'python']);
    expect(fragments.map((f) => f.title)).toEqual(['Debounce Input', 'Parse Rows']);
    expect(await page.getByText('Folder created successfully').count()).toBe(0);
    await page.screenshot({ path: `${ARTIFACTS}/metadata-result.png` });

    await page.getByRole('button', { name: 'Undo' }).click();
    await page.getByText('Metadata changes undone').waitFor();
    await poll(async () => (await snippetOf(page, 's-1')).title).toBe('Old helpers');
    await poll(() => page.getByLabel('Snippet title').inputValue()).toBe('Old helpers');
    expect((await snippetOf(page, 's-1')).description).toBe('Written long ago');
    await poll(() => tagNamesOf(page, 's-1')).toEqual(['legacy']);
    expect(await folderNameOf(page, 's-1')).toBe('Archive');
    await poll(async () =>
      (await fragmentsOf(page, 's-1')).map((f) => [f.title, f.language]),
    ).toEqual([
      ['first', 'plaintext'],
      ['second', 'plaintext'],
    ]);
    expect(pageErrors(consoleLines)).toEqual([]);
  });

  it('Undo on a snippet without description, tags or folder empties what the run filled in', async () => {
    const rows = metadataRows();
    rows.snippets = [snippetRow('s-1', 'Old helpers')];
    const { page } = await openSnippet(suite.browser, rows, 's-1');
    await page.getByRole('button', { name: 'Auto-generate metadata' }).click();
    const success = page.getByText('Metadata generated successfully!');
    await success.waitFor();
    await success.hover();
    await poll(async () => (await snippetOf(page, 's-1')).folder_id).not.toBeNull();
    expect((await snippetOf(page, 's-1')).description).not.toBe('');
    expect(await tagNamesOf(page, 's-1')).not.toEqual([]);

    await page.getByRole('button', { name: 'Undo' }).click();
    await page.getByText('Metadata changes undone').waitFor();
    expect(await snippetOf(page, 's-1')).toEqual({
      title: 'Old helpers',
      description: '',
      folder_id: null,
      tags: '[]',
    });
    expect(await page.getByLabel('Description').inputValue()).toBe('');
    await poll(async () => {
      const row = (await standIn.rows<Row>('snippets')).find((entry) => entry.id === 's-1');
      return [row?.title, row?.description, row?.folder_id, row?.tags];
    }).toEqual(['Old helpers', '', null, []]);
  });

  it('drops the late answer of a cancelled metadata run and applies the run started after it', async () => {
    const opened = await openSnippet(suite.browser, metadataRows(), 's-1');
    const { page } = opened;
    const held = await holdFirstCall(page, 'generate-metadata');

    await page.getByRole('button', { name: 'Auto-generate metadata' }).click();
    await poll(() => held.length).toBe(1);
    await page.getByRole('button', { name: 'Click to cancel' }).click();
    await page.getByText('Metadata generation cancelled').waitFor();

    // A second run, answered at once; the first answers only afterwards.
    await page.getByLabel('Snippet title').fill('Renamed meanwhile');
    await page.getByLabel('Snippet title').press('Enter');
    await poll(async () => (await snippetOf(page, 's-1')).title).toBe('Renamed meanwhile');
    await page.getByRole('button', { name: 'Auto-generate metadata' }).click();
    const success = page.getByText('Metadata generated successfully!');
    await success.waitFor();
    await poll(async () => (await snippetOf(page, 's-1')).title).toBe('Debounce Input');
    await success.waitFor({ state: 'detached', timeout: 15_000 });

    // Now the cancelled run's answer arrives: it changes nothing and says nothing.
    await page.getByLabel('Snippet title').fill('Kept by me');
    await page.getByLabel('Snippet title').press('Enter');
    await poll(async () => (await snippetOf(page, 's-1')).title).toBe('Kept by me');
    await held[0]!();
    // Nothing follows an answer that is rightly ignored: give it a moment to do harm.
    await expectNothingWithin(1500, async () => {
      expect((await snippetOf(page, 's-1')).title).toBe('Kept by me');
      expect(await page.getByText('Metadata generated successfully!').count()).toBe(0);
      expect(await page.getByText(/Failed to generate metadata/).count()).toBe(0);
    });
  });

  it('writes generated code into the fragment and retitles only a placeholder title', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [
          snippetRow('s-new', 'New Snippet', { description: 'Intro' }),
          snippetRow('s-kept', 'Sorting helpers', { updated_at: '2025-01-30T09:05:07.123Z' }),
        ],
        fragments: [
          fragmentRow('f-new', 's-new', 'New Fragment', 0, { language: 'python' }),
          fragmentRow('f-kept', 's-kept', 'helpers', 0, { language: 'python' }),
        ],
      },
      's-new',
    );
    const { page, consoleLines } = opened;
    const generate = page.getByTestId('fragment-toolbar').getByRole('button', { name: 'Generate' });
    await generate.click();
    const panel = page.getByTestId('code-generation-panel');
    await panel.waitFor();
    expect(await panel.getByRole('button', { name: 'Generate' }).isDisabled()).toBe(true);
    await panel.getByLabel('Code prompt').fill('function that sorts numbers descending');
    // The catalogue's code-generation default decides the provider; the model is its default.
    await poll(() => panel.getByLabel('Provider').innerText()).toBe('Fireworks');
    await page.screenshot({ path: `${ARTIFACTS}/generation-panel.png` });

    await panel.getByRole('button', { name: 'Generate' }).click();
    await page.getByText('Code generated successfully!').waitFor();
    expect(await panel.count()).toBe(0);
    await poll(() => editorText(page)).toContain('def sorts_numbers_descending(value):');
    const [written] = await fragmentsOf(page, 's-new');
    expect(written).toMatchObject({ title: 'sorts_numbers_descending.py', language: 'python' });
    expect(String(written!.content)).toContain('def sorts_numbers_descending(value):');
    await poll(async () => (await snippetOf(page, 's-new')).title).toBe('Sorts Numbers Descending');
    expect(String((await snippetOf(page, 's-new')).description)).toMatch(
      /^Intro\n\nfunction that sorts numbers descending \(/,
    );
    await poll(() => page.getByLabel('Snippet title').inputValue()).toBe(
      'Sorts Numbers Descending',
    );
    await page.screenshot({ path: `${ARTIFACTS}/generation-written.png` });

    // A snippet with a title of its own keeps it.
    await page.getByText('Sorting helpers').first().click();
    await poll(() => page.getByLabel('Snippet title').inputValue()).toBe('Sorting helpers');
    await generate.click();
    await panel.getByLabel('Code prompt').fill('merge two sorted lists');
    await panel.getByRole('button', { name: 'Generate' }).click();
    await page.getByText('Code generated successfully!').first().waitFor();
    await poll(async () => String((await fragmentsOf(page, 's-kept'))[0]!.content)).toContain(
      'def merge_two_sorted(value):',
    );
    await poll(async () => (await snippetOf(page, 's-kept')).description).toMatch(/^merge two/);
    expect((await snippetOf(page, 's-kept')).title).toBe('Sorting helpers');
    expect(pageErrors(consoleLines)).toEqual([]);
  });

  it('shows the failures of the code function and writes nothing, on a narrow window', async () => {
    const opened = await openSnippet(suite.browser, keepMeRows(), 's-1', 600);
    const { page, consoleLines } = opened;
    const answers = [
      { status: 500, contentType: 'application/json', body: '{"message":"Model is down"}' },
      { status: 500, contentType: 'text/html', body: '<html>Gateway exploded</html>' },
      { status: 200, contentType: 'application/json', body: '{"code":"","language":"python"}' },
      { status: 200, contentType: 'application/json', body: '{"code": "unterminated' },
    ];
    const notices = [
      'Failed to generate code: Model is down',
      'Failed to generate code: The code generation function failed (status 500) without a readable answer',
      'Failed to generate code: No code was generated',
      /^Failed to generate code: .*JSON/,
    ];
    let next = 0;
    await page.route('**/functions/v1/generate-code', (route) => route.fulfill(answers[next++]!));

    const panel = await openCodePanel(page, 'anything at all');
    // No context button on a narrow window.
    expect(await panel.getByRole('button', { name: 'Select Context' }).count()).toBe(0);
    await page.screenshot({ path: `${ARTIFACTS}/generation-panel-600.png` });
    for (const notice of notices) {
      await panel.getByRole('button', { name: 'Generate' }).click();
      await page.getByText(notice).waitFor();
      // The prompt stays for another try.
      expect(await panel.getByLabel('Code prompt').inputValue()).toBe('anything at all');
    }
    expect(next).toBe(4);
    expect((await fragmentsOf(page, 's-1'))[0]).toMatchObject({
      content: 'keep me',
      title: 'Main',
    });
    expect((await snippetOf(page, 's-1')).title).toBe('New Snippet');
    expect(await editorText(page)).toBe('keep me');
    expect(pageErrors(consoleLines)).toEqual([]);
  });

  it('drops the late answer of a cancelled code generation', async () => {
    const opened = await openSnippet(suite.browser, keepMeRows(), 's-1');
    const { page } = opened;
    const held = await holdFirstCall(page, 'generate-code');
    const panel = await openCodePanel(page, 'parse a csv file');
    await panel.getByRole('button', { name: 'Generate' }).click();
    await poll(() => held.length).toBe(1);
    expect(await panel.getByText('10%').isVisible()).toBe(true);
    expect(await panel.getByLabel('Code prompt').isDisabled()).toBe(true);
    await poll(() => panel.getByText(/^\d+%$/).innerText(), { timeout: 5000 }).not.toBe('10%');
    await page.screenshot({ path: `${ARTIFACTS}/generation-running.png` });

    await panel.getByRole('button', { name: 'Cancel' }).click();
    await page.getByText('Code generation cancelled').waitFor();
    expect(await panel.getByLabel('Code prompt').inputValue()).toBe('parse a csv file');
    await held[0]!();
    // Nothing follows an answer that is rightly ignored: give it a moment to do harm.
    await expectNothingWithin(1500, async () => {
      expect((await fragmentsOf(page, 's-1'))[0]).toMatchObject({ content: 'keep me' });
      expect(await editorText(page)).toBe('keep me');
      expect(await page.getByText('Code generated successfully!').count()).toBe(0);
      expect(await panel.isVisible()).toBe(true);
    });
  });

  it('shows the failures of the metadata function and applies nothing', async () => {
    const opened = await openSnippet(suite.browser, metadataRows(), 's-1');
    const { page, consoleLines } = opened;
    const answers = [
      { status: 500, contentType: 'application/json', body: '{"message":"Model is down"}' },
      { status: 503, contentType: 'text/plain', body: 'upstream gone' },
      { status: 200, contentType: 'application/json', body: '{"error":"Quota exceeded"}' },
      { status: 200, contentType: 'text/plain', body: '' },
    ];
    const notices = [
      'Failed to generate metadata: Edge Function returned a non-2xx status code',
      'Failed to generate metadata: Edge Function returned a non-2xx status code',
      'Failed to generate metadata: Quota exceeded',
      'Failed to generate metadata: The metadata function sent no answer',
    ];
    let next = 0;
    await page.route('**/functions/v1/generate-metadata', (route) =>
      route.fulfill(answers[next++]!),
    );
    const wand = page.getByRole('button', { name: 'Auto-generate metadata' });
    for (const notice of notices) {
      await wand.click();
      await page.getByText(notice).first().waitFor();
      await poll(() => wand.isEnabled()).toBe(true);
    }
    expect(next).toBe(4);
    expect(await snippetOf(page, 's-1')).toMatchObject({
      title: 'Old helpers',
      description: 'Written long ago',
    });
    expect(await tagNamesOf(page, 's-1')).toEqual(['legacy']);
    expect(pageErrors(consoleLines)).toEqual([]);
  });
});
