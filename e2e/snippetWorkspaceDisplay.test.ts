import { mkdirSync } from 'node:fs';
import { beforeAll, describe, expect, it } from 'vitest';
import { animationsDone, expectNothingWithin } from './support/settled';
import { editor, openSnippet, poll, stored, titleField } from './support/snippetWorkspacePage';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, snippetRow, type Row } from './support/workspaceSession';

const ARTIFACTS = 'test-artifacts/snippet-workspace';

describe('snippet workspace display', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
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
