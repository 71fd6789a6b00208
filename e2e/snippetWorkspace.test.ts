import { mkdirSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { cachedQueryData, pageExecute, pageSql } from './support/appPage';
import { animationsDone, expectNothingWithin } from './support/settled';
import { browserForSuite } from './support/suiteBrowser';
import { eventually, StandIn } from './support/standIn';
import {
  fragmentRow,
  openSnippetWorkspace,
  snippetRow,
  type OpenWorkspaceOptions,
  type Row,
} from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/snippet-workspace';

// Writes and the refreshes after them take a while on a busy machine.
const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 15_000, ...options });

const openSnippet = (
  browser: Browser,
  rows: Record<string, Row[]>,
  openId: string,
  options?: OpenWorkspaceOptions,
) => openSnippetWorkspace(browser, standIn, baseUrl, rows, openId, options);

const titleField = (page: Page) => page.getByLabel('Snippet title');
const editor = (page: Page) => page.locator('[data-testid="fragment-pane"] .cm-content').first();
const tabTitles = (page: Page) =>
  page
    .getByTestId('fragment-tab')
    .evaluateAll((tabs) =>
      tabs.map((tab) => (tab.querySelector('input') as HTMLInputElement).value),
    );

async function stored<T = Row>(page: Page, sql: string, parameters: unknown[] = []): Promise<T> {
  return (await pageSql<T>(page, sql, parameters))[0]!;
}

async function chooseLanguage(page: Page, label: string) {
  await page.getByTestId('fragment-toolbar').getByRole('combobox', { name: 'Language' }).click();
  await page.getByRole('option', { name: label, exact: true }).click();
}

describe('snippet workspace', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('saves each field at its moment and uploads it to the backend', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Draft')],
        fragments: [fragmentRow('f-1', 's-1', 'Main', 0)],
        folders: [{ id: 'fo-1', name: 'Work', icon: null, parent_id: null }],
        tags: [{ id: 't-1', name: 'shell', color: 'bg-blue-200' }],
      },
      's-1',
    );
    const { page } = opened;
    const snippet = () =>
      stored<Row>(
        page,
        'SELECT title, description, context, folder_id, tags, is_favorite FROM snippets WHERE id = ?',
        ['s-1'],
      );

    // Title: nothing while typing, one write when the field is left (Escape leaves it too).
    await titleField(page).fill('Deploy script');
    expect((await snippet()).title).toBe('Draft');
    await titleField(page).press('Escape');
    await poll(async () => (await snippet()).title).toBe('Deploy script');
    await expect(titleField(page).inputValue()).resolves.toBe('Deploy script');
    await poll(() => page.locator('[data-snippet-id="s-1"]').innerText()).toContain(
      'Deploy script',
    );

    // Description: the section starts closed for a snippet without description or tags.
    await expect(page.getByLabel('Description').count()).resolves.toBe(0);
    await page.getByText('Description & Tags').click();
    await page.getByLabel('Description').fill('Ships the build');
    expect((await snippet()).description).toBe('');
    await page.getByLabel('Description').blur();
    await poll(async () => (await snippet()).description).toBe('Ships the build');

    // Content: every change is written at once, without leaving the editor.
    await editor(page).click();
    await page.keyboard.press('End');
    await page.keyboard.type(' ok');
    await poll(
      async () =>
        (await stored<Row>(page, 'SELECT content FROM fragments WHERE id = ?', ['f-1'])).content,
    ).toBe('// Main ok');

    // Language, folder, tag and favourite: written when chosen.
    await chooseLanguage(page, 'Python');
    await poll(
      async () =>
        (await stored<Row>(page, 'SELECT language FROM fragments WHERE id = ?', ['f-1'])).language,
    ).toBe('python');
    await page.getByRole('button', { name: 'Select Folder' }).click();
    await page.getByRole('option', { name: 'Work' }).click();
    await poll(async () => (await snippet()).folder_id).toBe('fo-1');
    await page.getByRole('button', { name: 'Add Tag' }).click();
    await page.getByRole('option', { name: /shell/ }).click();
    await page.keyboard.press('Escape');
    await poll(async () => (await snippet()).tags).toBe('["t-1"]');
    await page.getByRole('button', { name: 'Add to favorites' }).click();
    await poll(async () => (await snippet()).is_favorite).toBe(1);

    // Context: only its Save button writes; closing without it discards the text.
    await page.getByRole('button', { name: 'Add context information' }).click();
    await page.getByRole('textbox', { name: 'Snippet context' }).fill('discarded');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Add context information' }).click();
    await expect(page.getByRole('textbox', { name: 'Snippet context' }).inputValue()).resolves.toBe(
      '',
    );
    await page.getByRole('textbox', { name: 'Snippet context' }).fill('From the release thread');
    await page.getByRole('button', { name: 'Save' }).click();
    await poll(async () => (await snippet()).context).toBe('From the release thread');

    // Everything reaches the backend through the upload queue.
    const [remote] = await eventually(
      () => standIn.rows<Row>('snippets'),
      (rows) => rows[0]?.context === 'From the release thread' && rows[0]?.is_favorite === true,
    ).catch(async () => standIn.rows<Row>('snippets'));
    expect(remote).toMatchObject({
      title: 'Deploy script',
      description: 'Ships the build',
      folder_id: 'fo-1',
      tags: ['t-1'],
      context: 'From the release thread',
    });
    const fragments = await eventually(
      () => standIn.rows<Row>('fragments'),
      (rows) => rows[0]?.language === 'python',
    );
    expect(fragments[0]).toMatchObject({ content: '// Main ok', language: 'python' });
  }, 180_000);

  it('adds, renames, deletes and reorders fragments by a real pointer drag', async () => {
    // Stored positions with gaps, as another device may leave them.
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Many parts')],
        fragments: [
          fragmentRow('f-a', 's-1', 'A', 0),
          fragmentRow('f-b', 's-1', 'B', 4),
          fragmentRow('f-c', 's-1', 'C', 9, { language: 'sql' }),
        ],
      },
      's-1',
    );
    const { page } = opened;
    await expect(tabTitles(page)).resolves.toEqual(['A', 'B', 'C']);

    // Add: the new fragment takes the last fragment's language and becomes the open one.
    await page.getByRole('button', { name: 'Add fragment' }).click();
    await poll(() => tabTitles(page)).toEqual(['A', 'B', 'C', 'New Fragment']);
    await expect(
      page.getByRole('tab', { selected: true }).locator('input').inputValue(),
    ).resolves.toBe('New Fragment');
    const added = await stored<Row>(
      page,
      "SELECT id, language, order_index FROM fragments WHERE title = 'New Fragment'",
    );
    expect(added).toMatchObject({ language: 'sql', order_index: 10 });

    // Rename in place: double-click, type, Enter.
    const tabB = page.getByTestId('fragment-tab').nth(1);
    await tabB.dblclick();
    await page.keyboard.press('ControlOrMeta+A');
    await page.keyboard.type('Bravo');
    await page.keyboard.press('Enter');
    await poll(
      async () =>
        (await stored<Row>(page, 'SELECT title FROM fragments WHERE id = ?', ['f-b'])).title,
    ).toBe('Bravo');

    // Reorder: drag the third tab onto the first with the mouse.
    // The tab is opened first, so the drag itself does not wait for a new editor to be drawn.
    await page.getByTestId('fragment-tab').nth(2).click();
    await poll(() => page.getByTestId('fragment-tab').nth(2).getAttribute('data-state')).toBe(
      'active',
    );
    await animationsDone(page);
    const source = (await page.getByTestId('fragment-tab').nth(2).boundingBox())!;
    const target = (await page.getByTestId('fragment-tab').nth(0).boundingBox())!;
    await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
    await page.mouse.down();
    await page.mouse.move(source.x + source.width / 2 - 20, source.y + source.height / 2, {
      steps: 5,
    });
    // Past the activation distance the dragged tab fades.
    await poll(() => page.getByTestId('fragment-tab').nth(2).getAttribute('class')).toContain(
      'opacity-50',
    );
    await page.mouse.move(target.x + 10, target.y + target.height / 2, { steps: 15 });
    // Over the first tab, the tabs before the dragged one step aside.
    await poll(() =>
      page
        .getByTestId('fragment-tab')
        .nth(0)
        .evaluate((tab) => (tab as HTMLElement).style.transform),
    ).toMatch(/translate3d\([1-9]/);
    await page.mouse.up();
    await poll(() => tabTitles(page)).toEqual(['C', 'A', 'Bravo', 'New Fragment']);
    const order = await pageSql<Row>(
      page,
      'SELECT id, order_index FROM fragments ORDER BY order_index',
    );
    expect(order.map((row) => row.id)).toEqual(['f-c', 'f-a', 'f-b', added.id]);
    expect(order.map((row) => row.order_index)).toEqual([0, 1, 2, 3]);

    // Delete the open fragment: the first of the others opens.
    await page.getByTestId('fragment-tab').nth(2).click();
    await page.getByRole('button', { name: 'Delete fragment' }).click();
    await poll(() => tabTitles(page)).toEqual(['C', 'A', 'New Fragment']);
    await expect(
      page.getByRole('tab', { selected: true }).locator('input').inputValue(),
    ).resolves.toBe('C');
    await eventually(
      () => standIn.rows<Row>('fragments'),
      (rows) => rows.length === 3 && rows.find((row) => row.id === 'f-c')?.order_index === 0,
    );
  }, 180_000);

  it('tag picker creates, renames, recolours and deletes tags; folder picker creates folders', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Tagged', { tags: ['t-1'] })],
        fragments: [fragmentRow('f-1', 's-1', 'Main', 0)],
        tags: [
          { id: 't-1', name: 'shell', color: 'bg-blue-200' },
          { id: 't-2', name: 'Ops', color: 'bg-green-200' },
        ],
      },
      's-1',
    );
    const { page } = opened;
    const snippetTags = async () =>
      JSON.parse(
        (await stored<Row>(page, 'SELECT tags FROM snippets WHERE id = ?', ['s-1'])).tags as string,
      ) as string[];
    const tag = (id: string) =>
      stored<Row>(page, 'SELECT name, color FROM tags WHERE id = ?', [id]);
    const openOptions = async (name: RegExp) => {
      const row = page.getByRole('option', { name });
      await row.hover();
      await row.getByRole('button', { name: 'Tag options' }).click();
    };

    // A name that exists in other letter case offers no creation; Enter toggles it, the list stays.
    await page.getByRole('button', { name: 'Add Tag' }).click();
    const search = page.getByPlaceholder('Search or create a tag');
    await search.fill('OPS');
    await expect(page.getByRole('button', { name: /^Create "/ }).count()).resolves.toBe(0);
    await search.press('Enter');
    await poll(snippetTags).toEqual(['t-1', 't-2']);
    await expect(search.isVisible()).resolves.toBe(true);

    // A new name: created with a palette colour, added to the snippet, the list closes.
    await search.fill('deploy');
    await expect(page.getByRole('button', { name: 'Create " deploy "' }).count()).resolves.toBe(1);
    await search.press('Enter');
    await poll(() => search.count()).toBe(0);
    await poll(async () => (await snippetTags()).length).toBe(3);
    const created = await stored<Row>(page, "SELECT id, color FROM tags WHERE name = 'deploy'");
    expect(created.color).toMatch(/^bg-(blue|green|violet|orange|pink|teal|slate)-200$/);

    // Rename, recolour and delete from a row's options.
    await page.getByRole('button', { name: 'Add Tag' }).click();
    await openOptions(/Ops/);
    await page.getByLabel('Tag name').fill('Operations');
    await page.getByLabel('Tag name').press('Enter');
    await poll(async () => (await tag('t-2')).name).toBe('Operations');
    await openOptions(/Operations/);
    await page.getByRole('button', { name: 'Pink' }).click();
    await poll(async () => (await tag('t-2')).color).toBe('bg-pink-200');
    await openOptions(/Operations/);
    // The options panel's own Delete, not the sidebar entries' buttons of the same name.
    await page
      .getByLabel('Tag name')
      .locator('xpath=following-sibling::button[normalize-space()="Delete"]')
      .click();
    await poll(
      async () => (await pageSql(page, "SELECT id FROM tags WHERE id = 't-2'")).length,
    ).toBe(0);
    await poll(snippetTags).toEqual(['t-1', created.id]);
    await page.mouse.move(1, 1);
    await poll(() => page.getByRole('tooltip').count()).toBe(0);
    await page.keyboard.press('Escape');
    await poll(() => search.count()).toBe(0);

    // Folder picker: a new name creates the folder without choosing it; choosing it writes it.
    await page.getByRole('button', { name: 'Select Folder' }).click();
    const folderSearch = page.getByPlaceholder('Select a folder or create one');
    await folderSearch.fill('Infra');
    await folderSearch.press('Enter');
    await page.getByRole('option', { name: 'Infra' }).waitFor();
    const snippetFolder = async () =>
      (await stored<Row>(page, 'SELECT folder_id FROM snippets WHERE id = ?', ['s-1'])).folder_id;
    expect(await snippetFolder()).toBeNull();
    await page.getByRole('option', { name: 'Infra' }).click();
    const infra = await stored<Row>(page, "SELECT id FROM folders WHERE name = 'Infra'");
    await poll(snippetFolder).toBe(infra.id);
    await page.getByTestId('snippet-detail').getByRole('button', { name: 'Infra' }).click();
    await page.getByRole('option', { name: 'No folder' }).click();
    await poll(snippetFolder).toBeNull();
    await eventually(
      () => standIn.rows<Row>('tags'),
      (rows) => rows.length === 2 && !rows.some((row) => row.id === 't-2'),
    );
  }, 180_000);

  it('keeps every typed character while the same fragment changes underneath', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Busy')],
        fragments: [fragmentRow('f-1', 's-1', 'Main', 0, { content: 'abc' })],
      },
      's-1',
    );
    const { page } = opened;
    await editor(page).click();
    await page.keyboard.press('End');
    await page.keyboard.type('123');
    // A change from elsewhere to this fragment and to the snippet arrives mid-typing.
    await pageExecute(page, "UPDATE fragments SET content = 'remote' WHERE id = ?", ['f-1']);
    await pageExecute(
      page,
      "UPDATE snippets SET description = 'from another device' WHERE id = ?",
      ['s-1'],
    );
    // Typing goes on once the page holds the arrived record and has drawn it.
    await poll(
      async () =>
        (await cachedQueryData<{ description?: string }[]>(page, ['snippet', 's-1']))?.[0]
          ?.description,
    ).toBe('from another device');
    await animationsDone(page);
    await page.keyboard.type('456');
    await expect(editor(page).innerText()).resolves.toBe('abc123456');
    await poll(
      async () =>
        (await stored<Row>(page, 'SELECT content FROM fragments WHERE id = ?', ['f-1'])).content,
    ).toBe('abc123456');
  });

  it('shows a snippet in the trash read-only until it is restored', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Old one', { status: 'trash', description: 'kept' })],
        fragments: [
          fragmentRow('f-1', 's-1', 'Main', 0),
          fragmentRow('f-2', 's-1', 'Notes', 1, { language: 'markdown', content: '# Title' }),
        ],
      },
      's-1',
    );
    const { page } = opened;
    await page.getByText('Remove this snippet from the trash to edit it.').waitFor();
    await expect(titleField(page).getAttribute('readonly')).resolves.not.toBeNull();
    await expect(page.getByLabel('Description').getAttribute('readonly')).resolves.not.toBeNull();
    for (const name of [
      'Add fragment',
      'Delete fragment',
      'Add to favorites',
      'Add Tag',
      'Select Folder',
    ])
      await expect(page.getByRole('button', { name }).isDisabled()).resolves.toBe(true);
    for (const name of [
      'Move to trash',
      'Share snippet',
      'Export as PDF',
      'Create code screenshot',
    ])
      await expect(page.getByRole('button', { name }).count()).resolves.toBe(0);
    await expect(
      page.getByTestId('fragment-toolbar').getByRole('combobox').isDisabled(),
    ).resolves.toBe(true);
    await expect(editor(page).getAttribute('contenteditable')).resolves.toBe('false');
    await page.getByLabel('Snippet title').click();
    await page.keyboard.type('xyz');
    await expect(titleField(page).inputValue()).resolves.toBe('Old one');
    // Double-click does not start renaming; a markdown fragment shows the code view, no preview.
    await page.getByTestId('fragment-tab').nth(1).dblclick();
    await expect(
      page.getByTestId('fragment-tab').nth(1).locator('input').getAttribute('readonly'),
    ).resolves.not.toBeNull();
    await expect(page.getByTestId('markdown-preview').count()).resolves.toBe(0);
    await expect(page.getByRole('button', { name: /Preview/ }).count()).resolves.toBe(0);
    await page.screenshot({ path: `${ARTIFACTS}/trash.png` });
    // Restore makes it editable again.
    await page.getByRole('button', { name: 'Restore' }).click();
    await poll(() => page.getByText('Remove this snippet from the trash to edit it.').count()).toBe(
      0,
    );
    await expect(page.getByRole('button', { name: 'Add fragment' }).isDisabled()).resolves.toBe(
      false,
    );
    // Out of the trash the header's trash button asks first, then closes the snippet.
    await page.getByRole('button', { name: 'Move to trash' }).click();
    await page.getByRole('alertdialog').getByText('Move to Trash?').waitFor();
    await page.getByRole('button', { name: 'Move to Trash', exact: true }).click();
    await page.getByText('Select a snippet to view or create a new one').waitFor();
    await poll(async () => (await stored<Row>(page, 'SELECT status FROM snippets')).status).toBe(
      'trash',
    );
  });

  it('fetches a language support only when a fragment of that language is shown', async () => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Polyglot')],
        fragments: [
          fragmentRow('f-1', 's-1', 'Text', 0),
          fragmentRow('f-2', 's-1', 'Script', 1, {
            language: 'python',
            content: 'def f():\n    return 1',
          }),
        ],
      },
      's-1',
    );
    const { page, requests, consoleLines } = opened;
    const pythonChunks = () => requests.filter((url) => /\/assets\/lang-python-/.test(url));
    await editor(page).waitFor();
    // Nothing asks for a language while the plain fragment is shown; no event says so.
    await expectNothingWithin(1000, async () => {
      expect(pythonChunks()).toEqual([]);
      expect(requests.some((url) => /\/assets\/lang-/.test(url))).toBe(false);
    });
    await page.getByTestId('fragment-tab').nth(1).click();
    await poll(() => pythonChunks().length).toBe(1);
    // Highlighted once loaded: the keyword gets a token class of its own.
    await poll(() => page.locator('.cm-content span', { hasText: 'def' }).count()).toBeGreaterThan(
      0,
    );
    await page.getByTestId('fragment-tab').nth(0).click();
    await poll(() => page.locator('.cm-content span', { hasText: 'def' }).count()).toBe(0);
    await page.getByTestId('fragment-tab').nth(1).click();
    // Highlighted again, so its language is in: a second load would have been asked for by now.
    await poll(() => page.locator('.cm-content span', { hasText: 'def' }).count()).toBeGreaterThan(
      0,
    );
    expect(pythonChunks()).toHaveLength(1);

    // The full-screen editor shows the fragment under its title and writes a language change.
    await page.getByRole('button', { name: 'Expand editor' }).click();
    const dialog = page.getByRole('dialog');
    await expect(dialog.getByRole('heading').innerText()).resolves.toBe('Script');
    await dialog.getByRole('combobox', { name: 'Language' }).click();
    await page.getByRole('option', { name: 'Ruby', exact: true }).click();
    await poll(
      async () =>
        (await stored<Row>(page, 'SELECT language FROM fragments WHERE id = ?', ['f-2'])).language,
    ).toBe('ruby');
    // The pointer rests where the option was; move it off so no hover tooltip takes the Escape.
    // The language list must be gone too: while it fades out it would take the Escape.
    await page.mouse.move(1, 1);
    await poll(() => page.getByRole('tooltip').count()).toBe(0);
    await poll(() => page.getByRole('listbox').count()).toBe(0);
    await page.keyboard.press('Escape');
    await poll(() => dialog.count()).toBe(0);
    expect(
      consoleLines.filter((line) => line.type === 'error' || line.type === 'pageerror'),
    ).toEqual([]);
  });

  it('renders hostile markdown without running any of it', async () => {
    const hostile = [
      '# Notes',
      '<script>window.__hostile = "script"</script>',
      '<img src="x" onerror="window.__hostile = \'onerror\'">',
      '[click me](javascript:window.__hostile=%22link%22)',
      '![pic](javascript:window.__hostile=1)',
      '[fine](https://example.com/docs)',
    ].join('\n\n');
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Readme')],
        fragments: [
          fragmentRow('f-1', 's-1', 'README', 0, { language: 'markdown', content: hostile }),
        ],
      },
      's-1',
    );
    const { page } = opened;
    const preview = page.getByTestId('markdown-preview');
    await preview.getByRole('heading', { name: 'Notes' }).waitFor();
    await expect(
      preview.getByText('<script>window.__hostile = "script"</script>').count(),
    ).resolves.toBe(1);
    await expect(preview.locator('script, img[onerror], iframe').count()).resolves.toBe(0);
    const hrefs = await preview
      .locator('a')
      .evaluateAll((links) => links.map((a) => a.getAttribute('href')));
    expect(hrefs).toEqual([null, 'https://example.com/docs']);
    await preview.getByText('click me').click();
    // A script behind the link would run without a trace to wait for.
    await expectNothingWithin(300, () =>
      expect(
        page.evaluate(() => (window as { __hostile?: unknown }).__hostile),
      ).resolves.toBeUndefined(),
    );
    await page.screenshot({ path: `${ARTIFACTS}/markdown.png` });
  });

  it('shows and edits bad input: 5 MB fragment, unknown language, 10,000-character title', async () => {
    const big = `${'x'.repeat(99)}\n`.repeat(50_000);
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'T'.repeat(10_000))],
        fragments: [
          fragmentRow('f-1', 's-1', 'Huge', 0, { content: big }),
          fragmentRow('f-2', 's-1', 'Alien', 1, { language: 'klingon', content: 'qapla' }),
        ],
      },
      's-1',
      { timeout: 120_000 },
    );
    const { page, consoleLines } = opened;
    await editor(page).waitFor();
    await expect(titleField(page).inputValue()).resolves.toHaveLength(10_000);
    await titleField(page).press('End');
    await page.keyboard.type('!');
    await titleField(page).press('Enter');
    await poll(
      async () => ((await stored<Row>(page, 'SELECT title FROM snippets')).title as string).length,
    ).toBe(10_001);
    await editor(page).click();
    await page.keyboard.press('ControlOrMeta+Home');
    await page.keyboard.type('Q');
    await poll(
      async () =>
        (
          await stored<Row>(page, 'SELECT length(content) AS n FROM fragments WHERE id = ?', [
            'f-1',
          ])
        ).n,
    ).toBe(big.length + 1);
    await page.getByTestId('fragment-tab').nth(1).click();
    await expect(editor(page).innerText()).resolves.toBe('qapla');
    await expect(
      page.getByTestId('fragment-toolbar').getByRole('combobox', { name: 'Language' }).innerText(),
    ).resolves.toContain('klingon');
    expect(consoleLines.filter((line) => line.type === 'pageerror')).toEqual([]);
  }, 180_000);

  it.each([
    [1280, 'light'],
    [1280, 'dark'],
    [600, 'light'],
    [600, 'dark'],
  ] as const)('screenshot at %i px, %s', async (width, theme) => {
    const opened = await openSnippet(
      suite.browser,
      {
        snippets: [
          snippetRow('s-1', 'Fetch with retry', {
            description: 'Retries a request with exponential back-off.',
            tags: ['t-1', 't-2'],
            folder_id: 'fo-1',
            is_favorite: 1,
          }),
        ],
        folders: [{ id: 'fo-1', name: 'Networking', icon: '🌐', parent_id: null }],
        tags: [
          { id: 't-1', name: 'http', color: 'bg-blue-200' },
          { id: 't-2', name: 'retry', color: 'bg-green-200' },
        ],
        fragments: [
          fragmentRow('f-1', 's-1', 'retry.ts', 0, {
            language: 'typescript',
            content:
              'export async function retry<T>(run: () => Promise<T>, times = 3): Promise<T> {\n  for (let attempt = 1; ; attempt++) {\n    try {\n      return await run();\n    } catch (error) {\n      if (attempt >= times) throw error;\n      await new Promise((r) => setTimeout(r, 2 ** attempt * 100));\n    }\n  }\n}\n',
          }),
          fragmentRow('f-2', 's-1', 'README', 1, {
            language: 'markdown',
            content: '# Retry\n\nUse **retry** for flaky calls.',
          }),
        ],
      },
      's-1',
      { width, theme },
    );
    const { page } = opened;
    await page.locator('.cm-content span', { hasText: 'export' }).first().waitFor();
    await page.screenshot({ path: `${ARTIFACTS}/workspace-${width}-${theme}.png` });
    await page.getByTestId('fragment-tab').nth(1).click();
    await page.getByTestId('fragment-pane').getByText('Retry').first().waitFor();
    await animationsDone(page);
    await page.screenshot({ path: `${ARTIFACTS}/workspace-${width}-${theme}-markdown.png` });
  });
});
