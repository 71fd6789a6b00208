import { mkdirSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { pageSql } from '../support/appPage';
import { browserForSuite } from '../support/suiteBrowser';
import {
  baseUrl,
  fragmentRow,
  HOUR_AGO,
  listRow,
  openLibrary,
  poll,
  shownTitles,
  sidebar,
  type LibrarySeed,
  waitForOpenSnippet,
} from './libraryFixture';

const ARTIFACTS = 'test-artifacts/library';

const twentyLines = (hitLine: number) =>
  Array.from({ length: 20 }, (_, i) => `line ${i + 1}${i + 1 === hitLine ? ' kubectl' : ''}`).join(
    '\n',
  );

const LIBRARY: LibrarySeed = {
  folders: [{ id: 'fo-ops', name: 'Ops', icon: null }],
  tags: [{ id: 't-k8s', name: 'k8s', color: 'bg-blue-200' }],
  snippets: [
    {
      id: 's-title',
      title: 'Kubectl cheatsheet',
      description: 'Everyday cluster commands\nsecond line\nthird line',
      folder_id: 'fo-ops',
      tags: ['t-k8s'],
      updated_at: HOUR_AGO(),
    },
    {
      id: 's-desc',
      title: 'Deploy notes',
      description: `${'word '.repeat(30)}run kubectl apply here ${'tail '.repeat(30)}`,
    },
    { id: 's-frag1', title: 'First line hit' },
    { id: 's-frag12', title: 'Twelfth line hit', folder_id: 'fo-missing' },
    { id: 's-context', title: 'Context only', context: 'Remember kubectl needs a context' },
    { id: 's-none', title: 'Regex chars a.*b (c)', description: 'nothing else here' },
  ],
  fragments: [
    fragmentRow('f-title', 's-title', 'kubectl get pods'),
    fragmentRow('f-1', 's-frag1', twentyLines(1)),
    fragmentRow('f-12a', 's-frag12', 'no hit here', 0),
    fragmentRow('f-12b', 's-frag12', twentyLines(12), 1),
  ],
};

const search = (page: Page) => page.getByRole('textbox', { name: 'Search snippets' });
const secondary = (page: Page, id: string) => listRow(page, id).locator('h3 + div').innerText();
const marks = (page: Page, id: string) => listRow(page, id).locator('mark').allInnerTexts();

describe('snippet list and search', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('shows each row with its preview, folder and time, and searches every field in order', async () => {
    const { page, consoleLines } = await openLibrary(suite.browser, LIBRARY, {
      waitFor: 's-title',
    });
    const title = listRow(page, 's-title');
    expect(await title.innerText()).toContain('Everyday cluster commands\nsecond line');
    expect(await title.innerText()).not.toContain('third line');
    expect(await title.innerText()).toContain('about 1 hour ago');
    // The folder's name comes with the folders, which may load after the row.
    await expect.poll(() => title.innerText(), { timeout: 15_000 }).toContain('Ops');
    expect(await title.locator('.tag-badge').allInnerTexts()).toEqual(['k8s']);
    expect(await listRow(page, 's-frag12').innerText()).toContain('Uncategorized');
    await poll(() =>
      consoleLines.some(
        (l) => l.text === 'Folder with ID fo-missing not found for snippet: s-frag12',
      ),
    ).toBe(true);
    expect(await listRow(page, 's-none').locator('.tag-badge').count()).toBe(0);

    await search(page).fill('KUBECTL');
    await poll(() => shownTitles(page)).toEqual([
      'Kubectl cheatsheet',
      'Context only',
      'Twelfth line hit',
      'First line hit',
      'Deploy notes',
    ]);
    // Title hit (also in a fragment): the title marked, the description preview below it.
    expect(await marks(page, 's-title')).toEqual(['Kubectl']);
    expect(await secondary(page, 's-title')).toContain('Everyday cluster commands');
    // Description hit: the excerpt widened to words and cut with "...".
    const description = await secondary(page, 's-desc');
    expect(description).toMatch(/^\.\.\.(word )+run kubectl apply here( tail)+\.\.\.$/);
    expect(await marks(page, 's-desc')).toEqual(['kubectl']);
    // Fragment hits: lines 1 to 6 then "..."; "...", lines 7 to 17, "...".
    expect((await secondary(page, 's-frag1')).split('\n')).toEqual([
      'line 1 kubectl',
      'line 2',
      'line 3',
      'line 4',
      'line 5',
      'line 6',
      '...',
    ]);
    const twelve = (await secondary(page, 's-frag12')).split('\n');
    expect(twelve[0]).toBe('...');
    expect(twelve[1]).toBe('line 7');
    // The block shows at most 8rem, so the tail is hidden under the fade; the text is all there.
    expect(await listRow(page, 's-frag12').locator('h3 + div').textContent()).toContain(
      'line 17...',
    );
    expect(await marks(page, 's-frag12')).toEqual(['kubectl']);
    expect(await secondary(page, 's-context')).toBe('in context: Remember kubectl needs a context');

    // Regular-expression characters are plain text; a single space matches spaces anywhere.
    await search(page).fill('a.*b (');
    await poll(() => shownTitles(page)).toEqual(['Regex chars a.*b (c)']);
    await search(page).fill('.*');
    await poll(() => shownTitles(page)).toEqual(['Regex chars a.*b (c)']);
    await search(page).fill(' ');
    await poll(() => shownTitles(page)).toEqual([
      'Kubectl cheatsheet',
      'Regex chars a.*b (c)',
      'Context only',
      'Twelfth line hit',
      'First line hit',
      'Deploy notes',
    ]);
    await search(page).fill('no such text');
    await page.getByText('No snippets found matching your search.').waitFor();
    await page.getByRole('button', { name: 'Clear search' }).click();
    await listRow(page, 's-none').waitFor();
    expect(await search(page).inputValue()).toBe('');
  }, 120_000);

  it('the search shortcut toggles the field; Enter and Escape leave it; a row opens on a click', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-title' });
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.keyboard.press('Control+/');
    expect(await focused()).toBe('Search snippets');
    await page.keyboard.press('Control+/');
    expect(await focused()).not.toBe('Search snippets');
    await page.keyboard.press('Control+/');
    await page.keyboard.type('deploy');
    await page.keyboard.press('Enter');
    expect(await focused()).not.toBe('Search snippets');
    expect(await search(page).inputValue()).toBe('deploy');
    await search(page).focus();
    await page.keyboard.press('Escape');
    expect(await focused()).not.toBe('Search snippets');

    await listRow(page, 's-desc').click();
    await waitForOpenSnippet(page, 'Deploy notes');
    expect(await listRow(page, 's-desc').getAttribute('aria-current')).toBe('true');
  });

  it('empty states name the view', async () => {
    const { page } = await openLibrary(suite.browser, { folders: LIBRARY.folders });
    await page.getByText('No snippets yet. Create your first one!').waitFor();
    const cases: [string, string][] = [
      ['Favorites', 'No favorite snippets yet. Show your snippets some love \u2764\uFE0F'],
      ['Shared', 'Share some snippets to see them here.'],
      ['Trash', 'Nice and empty.'],
      ['Ops', 'No snippets yet. Create your first one!'],
    ];
    for (const [entry, text] of cases) {
      await sidebar(page).getByRole('button', { name: entry }).click();
      await page.getByText(text, { exact: true }).waitFor();
    }
  });

  it('screenshots of a search at 1280 and 600 px, light and dark', async () => {
    for (const theme of ['light', 'dark'] as const) {
      for (const width of [1280, 600]) {
        const { page } = await openLibrary(suite.browser, LIBRARY, {
          width,
          waitFor: 's-title',
        });
        await page.evaluate((t) => localStorage.setItem('theme', JSON.stringify(t)), theme);
        await page.reload();
        await listRow(page, 's-title').waitFor({ timeout: 30_000 });
        await search(page).fill('kubectl');
        await listRow(page, 's-context').waitFor();
        await page.mouse.move(0, 799);
        await page.screenshot({ path: `${ARTIFACTS}/search-${width}-${theme}.png` });
        const overflow = await page.evaluate(
          () => document.documentElement.scrollWidth - window.innerWidth,
        );
        expect(overflow).toBeLessThanOrEqual(0);
        await page.context().close();
      }
    }
  }, 240_000);

  it('selects by click and keyboard and acts on the selection with its confirmations', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-title' });
    await listRow(page, 's-title').click();
    await waitForOpenSnippet(page, 'Kubectl cheatsheet');
    // Control-click switches selection mode on and selects; the open snippet stays open.
    await listRow(page, 's-desc').click({ modifiers: ['Control'] });
    const toggle = page.getByRole('button', { name: 'Toggle multi-select mode' });
    expect(await toggle.getAttribute('aria-pressed')).toBe('true');
    expect(await listRow(page, 's-desc').getAttribute('aria-pressed')).toBe('true');
    await waitForOpenSnippet(page, 'Kubectl cheatsheet');
    // In selection mode a plain click toggles; the checkbox toggles without reaching the row.
    await listRow(page, 's-none').click();
    await listRow(page, 's-none').getByRole('checkbox').click();
    expect(await listRow(page, 's-none').getAttribute('aria-pressed')).toBe('false');

    // Control+A selects the shown rows only, after the search filter.
    await search(page).fill('line hit');
    await poll(() => shownTitles(page)).toEqual(['Twelfth line hit', 'First line hit']);
    await page.keyboard.press('Control+a');
    await search(page).fill('');
    await listRow(page, 's-none').waitFor();
    const pressed = async () =>
      page.evaluate(() =>
        [...document.querySelectorAll('[data-snippet-id][aria-pressed="true"]')].map((el) =>
          el.getAttribute('data-snippet-id'),
        ),
      );
    expect((await pressed()).sort()).toEqual(['s-frag1', 's-frag12']);

    // Control+Backspace in the search field asks first; Cancel keeps the selection.
    await search(page).focus();
    await page.keyboard.press('Control+Backspace');
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Move Snippets to Trash?').waitFor();
    await dialog
      .getByText(
        'This action will move 2 selected snippets to the trash. You can restore them later from the trash.',
      )
      .waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect((await pressed()).sort()).toEqual(['s-frag1', 's-frag12']);

    // The selection survives a switch between favourites and shared, not into a folder.
    await page.keyboard.press('Control+Delete');
    await dialog.getByRole('button', { name: 'Move to Trash' }).click();
    await poll(() => page.getByText('Snippet moved to trash').count()).toBe(2);
    await poll(() => shownTitles(page)).toEqual([
      'Kubectl cheatsheet',
      'Regex chars a.*b (c)',
      'Context only',
      'Deploy notes',
    ]);
    expect(await toggle.getAttribute('aria-pressed')).toBe('false');
    // Moving to the trash closed the open snippet.
    await page
      .getByTestId('snippet-detail')
      .getByText('Select a snippet to view or create a new one')
      .waitFor();

    // Trash: both buttons disabled without a selection; restore and delete one by one.
    await sidebar(page).getByRole('button', { name: 'Trash' }).click();
    await poll(() => shownTitles(page)).toEqual(['Twelfth line hit', 'First line hit']);
    const restore = page.getByRole('button', { name: 'Restore Selected' });
    const remove = page.getByRole('button', { name: 'Delete Selected' });
    expect(await restore.isDisabled()).toBe(true);
    expect(await remove.isDisabled()).toBe(true);
    await listRow(page, 's-frag1').click({ modifiers: ['Control'] });
    await remove.click();
    await dialog.getByText('Permanently Delete Snippets?').waitFor();
    await dialog
      .getByText(
        'This action will permanently delete 1 selected snippet. This action cannot be undone.',
      )
      .waitFor();
    await dialog.getByRole('button', { name: 'Delete Permanently' }).click();
    await page.getByText('Snippet deleted permanently').waitFor();
    await listRow(page, 's-frag12').click({ modifiers: ['Meta'] });
    await restore.click();
    await page.getByText('Nice and empty.').waitFor();
    const rows = await pageSql<{ id: string; status: string }>(
      page,
      'SELECT id, status FROM snippets ORDER BY id',
    );
    expect(rows.map((r) => r.id)).not.toContain('s-frag1');
    expect(rows.find((r) => r.id === 's-frag12')?.status).toBe('active');
  }, 150_000);

  it('narrow: Escape leaves selection mode, which has no toggle there, so a row opens again', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { width: 600, waitFor: 's-title' });
    expect(await page.getByRole('button', { name: 'Toggle multi-select mode' }).count()).toBe(0);
    await listRow(page, 's-desc').click({ modifiers: ['Control'] });
    expect(await listRow(page, 's-desc').getAttribute('aria-pressed')).toBe('true');
    await listRow(page, 's-title').click();
    expect(await listRow(page, 's-title').getAttribute('aria-pressed')).toBe('true');

    await page.keyboard.press('Escape');
    await listRow(page, 's-desc').getByRole('checkbox').waitFor({ state: 'detached' });
    // Out of selection mode a row is no longer a toggle.
    expect(await listRow(page, 's-desc').getAttribute('aria-pressed')).toBeNull();
    await listRow(page, 's-title').click();
    await waitForOpenSnippet(page, 'Kubectl cheatsheet');
  });

  it('keeps a selection between favourites and shared and empties it for a folder', async () => {
    const seed: LibrarySeed = {
      ...LIBRARY,
      snippets: LIBRARY.snippets!.map((s) => ({ ...s, is_favorite: 1, is_shared: 1 })),
    };
    const { page } = await openLibrary(suite.browser, seed, {
      path: '/app?view=favorites',
      waitFor: 's-title',
    });
    await listRow(page, 's-title').click({ modifiers: ['Control'] });
    await sidebar(page).getByRole('button', { name: 'Shared' }).click();
    await poll(() => page.url()).toBe(`${baseUrl}/app?view=shared`);
    expect(await listRow(page, 's-title').getAttribute('aria-pressed')).toBe('true');
    // Control+A with selection mode off keeps its default.
    await page.getByRole('button', { name: 'Toggle multi-select mode' }).click();
    expect(
      await page
        .getByRole('button', { name: 'Toggle multi-select mode' })
        .getAttribute('aria-pressed'),
    ).toBe('false');
    await listRow(page, 's-title').click({ modifiers: ['Control'] });
    await sidebar(page).getByRole('button', { name: 'Ops' }).click();
    await listRow(page, 's-title').waitFor();
    expect(await listRow(page, 's-title').getAttribute('aria-pressed')).toBe('false');
  });
});
