// What a person types stays what is stored, whatever arrives while they type.
import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { pageSql } from './support/appPage';
import { OtherDevice } from './support/otherDevice';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import {
  fragmentRow,
  openSnippetWorkspace,
  snippetRow,
  type Row,
} from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);

// Writes, uploads and the refreshes after them take a while on a busy machine.
const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 20_000, ...options });

/** As a person types: one key every 70 ms. */
const typeSlowly = (page: Page, text: string) => page.keyboard.type(text, { delay: 70 });

const titleField = (page: Page) => page.getByLabel('Snippet title');
const descriptionField = (page: Page) => page.getByLabel('Description');

async function localSnippet(page: Page, id: string): Promise<Row> {
  return (await pageSql<Row>(page, 'SELECT * FROM snippets WHERE id = ?', [id]))[0]!;
}

async function localContent(page: Page, fragmentId: string): Promise<unknown> {
  return (await pageSql<Row>(page, 'SELECT content FROM fragments WHERE id = ?', [fragmentId]))[0]
    ?.content;
}

async function backendRow(table: string, id: string): Promise<Row | undefined> {
  return (await standIn.rows<Row>(table)).find((row) => row.id === id);
}

const rows = {
  snippets: [snippetRow('s-1', 'Draft')],
  fragments: [fragmentRow('f-1', 's-1', 'Main', 0)],
};

describe('text being typed', () => {
  const suite = browserForSuite();

  it('title then description: each stored as typed, neither reset by the other', async () => {
    const { page } = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
    await titleField(page).click();
    await page.keyboard.press('ControlOrMeta+A');
    await typeSlowly(page, 'Deploy script');
    await page.getByText('Description & Tags').click();
    await descriptionField(page).click();
    await typeSlowly(page, 'Ships the build to staging');
    await descriptionField(page).blur();

    expect(await titleField(page).inputValue()).toBe('Deploy script');
    expect(await descriptionField(page).inputValue()).toBe('Ships the build to staging');
    await poll(async () => {
      const row = await backendRow('snippets', 's-1');
      return [row?.title, row?.description];
    }).toEqual(['Deploy script', 'Ships the build to staging']);
    const local = await localSnippet(page, 's-1');
    expect([local.title, local.description]).toEqual([
      'Deploy script',
      'Ships the build to staging',
    ]);
  });

  it('keeps the description typed while another device changes the fragment and title', async () => {
    const opened = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
    const { page } = opened;
    const other = new OtherDevice(baseUrl, opened.seeded);
    await page.getByText('Description & Tags').click();
    await descriptionField(page).click();
    await typeSlowly(page, 'First words, ');

    await other.update('fragments', 'f-1', { content: 'echo from afar' });
    // The fragment's new record arrives (the editor keeps its own text by design).
    await poll(() => localContent(page, 'f-1')).toBe('echo from afar');
    await typeSlowly(page, 'more words, ');
    await other.update('snippets', 's-1', { title: 'Renamed elsewhere' });
    // The title is not being edited: it follows.
    await poll(() => titleField(page).inputValue()).toBe('Renamed elsewhere');
    await typeSlowly(page, 'last words.');
    expect(await descriptionField(page).inputValue()).toBe('First words, more words, last words.');
    await descriptionField(page).blur();

    await poll(async () => {
      const row = await backendRow('snippets', 's-1');
      return [row?.title, row?.description];
    }).toEqual(['Renamed elsewhere', 'First words, more words, last words.']);
    expect(await descriptionField(page).inputValue()).toBe('First words, more words, last words.');
  });

  it('"New Snippet" opens the new snippet with its title selected; typing names it once', async () => {
    const { page } = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
    await page.getByRole('button', { name: 'New Snippet', exact: true }).click();
    await poll(() =>
      page.evaluate(() => {
        const field = document.activeElement as HTMLInputElement | null;
        return field?.getAttribute('aria-label') === 'Snippet title'
          ? field.value.slice(field.selectionStart ?? 0, field.selectionEnd ?? 0)
          : null;
      }),
    ).toBe('New Snippet');
    // Long enough that the backend's copy of the new row comes back while it is typed.
    await typeSlowly(page, 'Deploy script number one');
    await page.keyboard.press('Enter');

    const created = async () =>
      (await standIn.rows<Row>('snippets')).filter((row) => row.id !== 's-1');
    await poll(async () => (await created()).map((row) => row.title)).toEqual([
      'Deploy script number one',
    ]);
    expect(await titleField(page).inputValue()).toBe('Deploy script number one');
    const local = await pageSql<Row>(page, "SELECT title FROM snippets WHERE id <> 's-1'");
    expect(local).toEqual([{ title: 'Deploy script number one' }]);
  });

  const generatedRows = {
    snippets: [snippetRow('s-1', 'New Snippet')],
    fragments: [fragmentRow('f-1', 's-1', 'New Fragment', 0, { language: 'python' })],
  };

  it.each([
    { field: 'title', commit: (page: Page) => page.keyboard.press('Enter') },
    { field: 'description', commit: (page: Page) => descriptionField(page).blur() },
  ])(
    'keeps the $field typed while code generation writes the snippet',
    async ({ field, commit }) => {
      const { page } = await openSnippetWorkspace(
        suite.browser,
        standIn,
        baseUrl,
        generatedRows,
        's-1',
      );
      // The answer waits until the person is typing; then it writes the fragment, the placeholder
      // title and the description.
      let held = false;
      let release!: () => void;
      const released = new Promise<void>((resolve) => (release = resolve));
      await page.route('**/functions/v1/generate-code', async (route) => {
        held = true;
        await released;
        await route.continue();
      });
      await page.getByTestId('fragment-toolbar').getByRole('button', { name: 'Generate' }).click();
      const panel = page.getByTestId('code-generation-panel');
      await panel.getByLabel('Code prompt').click();
      await typeSlowly(page, 'function that sorts numbers descending');
      await panel.getByRole('button', { name: 'Generate' }).click();
      await poll(() => held).toBe(true);

      const input = field === 'title' ? titleField(page) : descriptionField(page);
      if (field === 'description') await page.getByText('Description & Tags').click();
      await input.click();
      await page.keyboard.press('ControlOrMeta+A');
      await typeSlowly(page, 'Typed before the answer, ');
      release();
      await typeSlowly(page, 'while it lands, ');
      // The generation's writes are stored and their record has arrived.
      await poll(async () => String((await localSnippet(page, 's-1'))[field])).not.toBe(
        field === 'title' ? 'New Snippet' : '',
      );
      await poll(async () => String(await localContent(page, 'f-1'))).toContain(
        'def sorts_numbers_descending(value):',
      );
      await typeSlowly(page, 'and after it.');
      const typed = 'Typed before the answer, while it lands, and after it.';
      expect(await input.inputValue()).toBe(typed);
      await commit(page);

      await poll(async () => (await backendRow('snippets', 's-1'))?.[field]).toBe(typed);
      expect((await localSnippet(page, 's-1'))[field]).toBe(typed);
      expect(await input.inputValue()).toBe(typed);
      expect(String((await backendRow('fragments', 'f-1'))?.content)).toContain(
        'def sorts_numbers_descending(value):',
      );
    },
  );

  const editor = (page: Page) => page.locator('[data-testid="fragment-pane"] .cm-content').first();
  const backendContent = async () => (await backendRow('fragments', 'f-1'))?.content;

  it.each([0, 50, 200])(
    'keeps every key typed in a fragment when the page reloads %i ms after the last',
    async (delay) => {
      const { page } = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
      await editor(page).click();
      await page.keyboard.press('ControlOrMeta+End');
      await typeSlowly(page, ' quick brown fox');
      // The moment of the reload is the scenario itself, not a wait for something to settle.
      if (delay > 0) await page.waitForTimeout(delay);
      await page.reload();
      await page.getByLabel('Snippet title').waitFor({ timeout: 60_000 });
      await poll(() => editor(page).innerText()).toBe('// Main quick brown fox');
      await poll(backendContent).toBe('// Main quick brown fox');
    },
  );

  // A fragment this long is held in memory while its write is in flight and stored as the page goes.
  const longContent = Array.from({ length: 600 }, (_, i) => `line ${i} of a long fragment`).join(
    '\n',
  );
  const longRows = {
    ...rows,
    fragments: [fragmentRow('f-1', 's-1', 'Main', 0, { content: longContent })],
  };

  it.each(['reload', 'close'] as const)(
    'keeps every key typed in a long fragment on a %s right after the last',
    async (leave) => {
      const opened = await openSnippetWorkspace(suite.browser, standIn, baseUrl, longRows, 's-1');
      await editor(opened.page).click();
      await opened.page.keyboard.press('ControlOrMeta+End');
      await typeSlowly(opened.page, ' quick brown fox');
      let page = opened.page;
      if (leave === 'reload') await page.reload();
      else {
        const context = page.context();
        await page.close();
        page = await context.newPage();
        await page.goto(`${baseUrl}/app`);
      }
      await page.getByLabel('Snippet title').waitFor({ timeout: 60_000 });
      const typed = `${longContent} quick brown fox`;
      await poll(() => localContent(page, 'f-1')).toBe(typed);
      await poll(backendContent).toBe(typed);
    },
  );

  it('keeps a title left with Escape when the tab closes 50 ms later', async () => {
    const opened = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
    const context = opened.page.context();
    await titleField(opened.page).click();
    await opened.page.keyboard.press('ControlOrMeta+A');
    await typeSlowly(opened.page, 'Closed too soon');
    await opened.page.keyboard.press('Escape');
    // The person closes the tab this soon after leaving the field: the scenario, not a settle.
    await opened.page.waitForTimeout(50);
    await opened.page.close();

    const page = await context.newPage();
    await page.goto(`${baseUrl}/app`);
    await poll(() => titleField(page).inputValue(), { timeout: 60_000 }).toBe('Closed too soon');
    await poll(async () => (await backendRow('snippets', 's-1'))?.title).toBe('Closed too soon');
    expect(await page.evaluate(() => Object.keys(localStorage))).not.toContainEqual(
      expect.stringMatching(/^tavrin-pending-edits:/),
    );
  });

  it('two tabs of one profile show each other’s edits; a rename in one keeps the other’s description', async () => {
    const opened = await openSnippetWorkspace(suite.browser, standIn, baseUrl, rows, 's-1');
    const first = opened.page;
    const second = await first.context().newPage();
    await second.goto(`${baseUrl}/app`);
    await titleField(second).waitFor({ timeout: 60_000 });

    await titleField(first).click();
    await first.keyboard.press('ControlOrMeta+A');
    await typeSlowly(first, 'Named in the first tab');
    await first.keyboard.press('Enter');
    await poll(() => titleField(second).inputValue()).toBe('Named in the first tab');
    await poll(() => second.locator('[data-snippet-id="s-1"]').innerText()).toContain(
      'Named in the first tab',
    );

    await first.getByText('Description & Tags').click();
    await descriptionField(first).click();
    await typeSlowly(first, 'Written in the first tab');
    await descriptionField(first).blur();
    await poll(async () => (await backendRow('snippets', 's-1'))?.description).toBe(
      'Written in the first tab',
    );

    await titleField(second).click();
    await second.keyboard.press('ControlOrMeta+A');
    await typeSlowly(second, 'Renamed in the second');
    await second.keyboard.press('Enter');
    await poll(async () => (await backendRow('snippets', 's-1'))?.title).toBe(
      'Renamed in the second',
    );
    expect((await backendRow('snippets', 's-1'))?.description).toBe('Written in the first tab');
    await poll(() => titleField(first).inputValue()).toBe('Renamed in the second');
  });

  it('a folder created or renamed in one tab shows in the other', async () => {
    const opened = await openSnippetWorkspace(
      suite.browser,
      standIn,
      baseUrl,
      { ...rows, folders: [{ id: 'fo-1', name: 'Work', icon: null, parent_id: null }] },
      's-1',
    );
    const first = opened.page;
    const second = await first.context().newPage();
    await second.goto(`${baseUrl}/app`);
    const folders = (page: Page) =>
      page.locator('[data-sidebar="group"]', {
        has: page.locator('[data-sidebar="group-label"]', { hasText: 'Folders' }),
      });
    const folderNamed = (page: Page, name: string) =>
      folders(page).getByText(name, { exact: true });
    await folderNamed(second, 'Work').waitFor({ timeout: 60_000 });
    // The writes stay on the device, so the second tab cannot learn of them through the backend and
    // its own sync stream: only the tabs' own signal can tell it. Either tab may run the shared upload
    // queue, so both are cut off.
    await first.context().route('**/rest/v1/folders**', (route) => route.abort());

    await folders(first).getByRole('button', { name: 'Create new folder' }).click();
    await folders(first).getByRole('textbox').click();
    await typeSlowly(first, 'Scripts');
    await first.keyboard.press('Enter');
    await folderNamed(second, 'Scripts').waitFor({ timeout: 20_000 });

    await folderNamed(first, 'Work').dblclick();
    await first.keyboard.press('ControlOrMeta+A');
    await typeSlowly(first, 'Office');
    await first.keyboard.press('Enter');
    await folderNamed(second, 'Office').waitFor({ timeout: 20_000 });
    expect(await folderNamed(second, 'Work').count()).toBe(0);
    expect((await standIn.rows<Row>('folders')).map((folder) => folder.name)).toEqual(['Work']);
  });
});
