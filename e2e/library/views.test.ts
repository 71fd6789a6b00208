import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pageSql } from '../support/appPage';
import { browserForSuite } from '../support/suiteBrowser';
import {
  baseUrl,
  listRow,
  openLibrary,
  poll,
  shownTitles,
  sidebar,
  type LibrarySeed,
  waitForOpenSnippet,
} from './libraryFixture';

const LIBRARY: LibrarySeed = {
  folders: [{ id: 'fo-work', name: 'Work', icon: '💼' }],
  tags: [{ id: 't-shell', name: 'shell', color: 'bg-green-200' }],
  snippets: [
    { id: 's-plain', title: 'Plain one' },
    { id: 's-fav', title: 'Loved one', is_favorite: 1 },
    { id: 's-shared', title: 'Shared one', is_shared: 1 },
    { id: 's-work', title: 'Work one', folder_id: 'fo-work' },
    { id: 's-tagged', title: 'Tagged one', tags: ['t-shell'] },
    { id: 's-trash', title: 'Thrown away', status: 'trash', is_favorite: 1 },
  ],
};

/** Labels of the highlighted sidebar entries (a folder's emoji left out). */
async function highlighted(page: Page) {
  const texts = await sidebar(page).locator('[data-active="true"]').allInnerTexts();
  return texts.map((text) => text.split('\n').pop()!.trim());
}

describe('sidebar views', () => {
  const suite = browserForSuite();

  it('lists each view with its highlight; choosing Trash closes the open snippet', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-plain' });
    expect(await highlighted(page)).toEqual(['All Snippets']);
    expect((await shownTitles(page)).sort()).toEqual(
      ['Loved one', 'Plain one', 'Shared one', 'Tagged one', 'Work one'].sort(),
    );
    await listRow(page, 's-plain').click();
    await waitForOpenSnippet(page, 'Plain one');

    const cases: [string, string, string[]][] = [
      ['Favorites', '/app?view=favorites', ['Thrown away', 'Loved one']],
      ['Shared', '/app?view=shared', ['Shared one']],
      ['Trash', '/app?view=trash', ['Thrown away']],
      ['All Snippets', '/app', ['Tagged one', 'Work one', 'Shared one', 'Loved one', 'Plain one']],
    ];
    for (const [entry, path, titles] of cases) {
      await sidebar(page).getByRole('button', { name: entry }).click();
      await poll(() => page.url()).toBe(`${baseUrl}${path}`);
      await poll(() => shownTitles(page)).toEqual(titles);
      expect(await highlighted(page)).toEqual([entry]);
    }
    // Choosing a view closed the detail view.
    expect(await page.evaluate(() => localStorage.getItem('selectedSnippetId'))).toBe('null');

    await sidebar(page).getByRole('button', { name: 'Work' }).click();
    await poll(() => shownTitles(page)).toEqual(['Work one']);
    expect(await highlighted(page)).toEqual(['Work']);
    await sidebar(page).getByRole('button', { name: 'shell' }).click();
    await poll(() => shownTitles(page)).toEqual(['Tagged one']);
    expect(page.url()).toBe(`${baseUrl}/app?tag=t-shell`);
    // The history holds every step.
    await page.goBack();
    await poll(() => page.url()).toBe(`${baseUrl}/app?folder=fo-work`);
  });

  it('reads combined and unknown addresses sensibly', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, {
      path: '/app?view=favorites&folder=fo-work',
      waitFor: 's-fav',
    });
    // The folder's entry is highlighted once the folders have loaded, which may be after the row.
    await poll(async () => (await highlighted(page)).sort()).toEqual(['Favorites', 'Work']);
    await poll(() => shownTitles(page)).toEqual(['Thrown away', 'Loved one']);

    await page.goto(`${baseUrl}/app?view=trash&folder=fo-work`);
    await listRow(page, 's-trash').waitFor();
    expect(await shownTitles(page)).toEqual(['Thrown away']);
    await page.goto(`${baseUrl}/app?folder=fo-work&tag=t-shell`);
    await listRow(page, 's-work').waitFor();
    expect(await shownTitles(page)).toEqual(['Work one']);

    await page.goto(`${baseUrl}/app?folder=no-such-folder`);
    await page.getByText('No snippets yet. Create your first one!').waitFor();
    expect(await highlighted(page)).toEqual([]);
    await page.goto(`${baseUrl}/app?tag=${encodeURIComponent("it's; DROP")}`);
    await page.getByText('No snippets yet. Create your first one!').waitFor();
    // New Snippet under an unknown folder makes an uncategorized snippet rather than a dangling one.
    await page.goto(`${baseUrl}/app?folder=no-such-folder`);
    await page.getByText('No snippets yet. Create your first one!').waitFor();
    await sidebar(page).getByText('Work').waitFor();
    await sidebar(page).getByRole('button', { name: 'New Snippet' }).click();
    await page.getByText('Snippet created successfully').waitFor();
    const rows = await pageSql<{ folder_id: string | null }>(
      page,
      "SELECT folder_id FROM snippets WHERE title = 'New Snippet'",
    );
    expect(rows).toEqual([{ folder_id: null }]);
  });

  it('New Snippet goes into the shown folder or carries the shown tag, and opens', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, {
      path: '/app?folder=fo-work',
      waitFor: 's-work',
    });
    await sidebar(page).getByRole('button', { name: 'New Snippet' }).click();
    await poll(() => shownTitles(page)).toEqual(['New Snippet', 'Work one']);
    await waitForOpenSnippet(page, 'New Snippet');
    expect(page.url()).toBe(`${baseUrl}/app?folder=fo-work`);

    await sidebar(page).getByRole('button', { name: 'shell' }).click();
    await listRow(page, 's-tagged').waitFor();
    await page.getByRole('button', { name: 'New snippet', exact: true }).click();
    await poll(() => shownTitles(page)).toEqual(['New Snippet', 'Tagged one']);
    const rows = await pageSql<{ folder_id: string | null; tags: string }>(
      page,
      "SELECT folder_id, tags FROM snippets WHERE title = 'New Snippet' ORDER BY tags",
    );
    expect(rows).toEqual([
      { folder_id: null, tags: '["t-shell"]' },
      { folder_id: 'fo-work', tags: '[]' },
    ]);

    // In the favourites view the new snippet opens but is not a favourite; the trash has no plus.
    await sidebar(page).getByRole('button', { name: 'Favorites' }).click();
    await listRow(page, 's-fav').waitFor();
    await page.getByRole('button', { name: 'New snippet', exact: true }).click();
    await page.getByText('Snippet created successfully').first().waitFor();
    expect(await shownTitles(page)).toEqual(['Thrown away', 'Loved one']);
    await sidebar(page).getByRole('button', { name: 'Trash' }).click();
    await listRow(page, 's-trash').waitFor();
    expect(await page.getByRole('button', { name: 'New snippet', exact: true }).count()).toBe(0);
  });

  it('User Settings opens the settings dialog', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-plain' });
    await sidebar(page).getByRole('button', { name: 'User Settings' }).click();
    await page.getByRole('dialog').waitFor();
  });

  it('narrow: a view closes the sheet and shows the list; New Snippet closes it and opens the snippet', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, {
      width: 600,
      waitFor: 's-plain',
    });
    // No selection-mode toggle on a narrow window.
    expect(await page.getByRole('button', { name: 'Toggle multi-select mode' }).count()).toBe(0);
    const sheet = page.locator('[data-mobile="true"]');
    await page.getByRole('button', { name: 'Toggle Sidebar' }).click();
    await sheet.getByRole('button', { name: 'Work' }).click();
    await sheet.waitFor({ state: 'detached' });
    await poll(() => shownTitles(page)).toEqual(['Work one']);

    await page.getByRole('button', { name: 'Toggle Sidebar' }).click();
    await sheet.getByRole('button', { name: 'New Snippet' }).click();
    await sheet.waitFor({ state: 'detached' });
    await waitForOpenSnippet(page, 'New Snippet');
  });
});
