import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { pageSql } from '../support/appPage';
import { browserForSuite } from '../support/suiteBrowser';
import { baseUrl, listRow, openLibrary, poll, sidebar, type LibrarySeed } from './libraryFixture';

const LIBRARY: LibrarySeed = {
  folders: [
    { id: 'fo-work', name: 'Work', icon: null },
    { id: 'fo-home', name: 'Home', icon: null },
  ],
  tags: [
    { id: 't-shell', name: 'shell', color: 'bg-green-200' },
    { id: 't-sql', name: 'sql', color: 'bg-blue-200' },
  ],
  snippets: [
    { id: 's-work', title: 'Work one', folder_id: 'fo-work', tags: ['t-shell'] },
    { id: 's-home', title: 'Home one', folder_id: 'fo-home' },
  ],
};

const folderNames = (page: Page) =>
  pageSql<{ name: string; icon: string | null }>(
    page,
    'SELECT name, icon FROM folders ORDER BY name',
  );
const tagRows = (page: Page) =>
  pageSql<{ name: string; color: string }>(page, 'SELECT name, color FROM tags ORDER BY name');

function section(page: Page, label: 'Folders' | 'Tags') {
  return sidebar(page).locator('[data-sidebar="group"]', {
    has: page.locator('[data-sidebar="group-label"]', { hasText: label }),
  });
}

async function typeNewRow(page: Page, label: 'Folders' | 'Tags', text: string, key: string) {
  await section(page, label)
    .getByRole('button', { name: label === 'Folders' ? 'Create new folder' : 'Create new tag' })
    .click();
  const field = section(page, label).getByRole('textbox');
  await field.waitFor();
  await field.fill(text);
  await field.press(key);
}

describe('folders and tags in the sidebar', () => {
  const suite = browserForSuite();

  it('creates folders, refuses blank names, keeps odd names whole and renames in place', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-work' });
    const folders = section(page, 'Folders');
    await typeNewRow(page, 'Folders', '   ', 'Enter');
    await typeNewRow(page, 'Folders', 'Typed then escaped', 'Escape');
    // The plus stays disabled while the new-folder row is open.
    await folders.getByRole('button', { name: 'Create new folder' }).click();
    expect(await folders.getByRole('button', { name: 'Create new folder' }).isDisabled()).toBe(
      true,
    );
    await folders.getByRole('textbox').press('Escape');

    const long = 'L'.repeat(10_000);
    for (const name of ['  Scripts  ', '🚀 Launch', 'مقتطفات', long]) {
      await typeNewRow(page, 'Folders', name, 'Enter');
    }
    await poll(async () => (await folderNames(page)).map((f) => f.name)).toEqual([
      'Home',
      long,
      'Scripts',
      'Work',
      'مقتطفات',
      '🚀 Launch',
    ]);
    // The very long name is cut on screen and does not widen the sidebar.
    const width = await sidebar(page).evaluate((el) => el.getBoundingClientRect().width);
    expect(width).toBeLessThan(260);

    // Double-click renames; the same name still writes; Escape writes nothing.
    await folders.getByText('Home', { exact: true }).dblclick();
    const field = folders.getByRole('textbox');
    await field.fill('  House ');
    await field.press('Enter');
    await poll(async () => (await folderNames(page)).map((f) => f.name)).toContain('House');
    await folders.getByText('Work', { exact: true }).dblclick();
    await folders.getByRole('textbox').press('Escape');
    await folders.getByText('Work', { exact: true }).dblclick();
    await folders.getByRole('textbox').press('Enter');
    await page.getByText('Folder updated successfully').nth(1).waitFor();
    expect((await folderNames(page)).map((f) => f.name)).toContain('Work');
  });

  it('chooses and removes a folder emoji, which also opens the folder', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-work' });
    const folders = section(page, 'Folders');
    const workRow = folders.locator('[data-sidebar="menu-item"]', { hasText: 'Work' });
    await workRow.getByRole('button', { name: 'Choose folder icon', exact: true }).click();
    const popover = page.getByRole('dialog').filter({ hasText: 'Select an emoji' });
    await popover.waitFor();
    await popover.getByRole('button', { name: 'Remove' }).waitFor();
    // The emoji data set is served locally; pick the first emoji shown.
    const firstEmoji = popover.getByRole('gridcell').filter({ visible: true }).first();
    await firstEmoji.waitFor({ timeout: 20_000 });
    const emoji = (await firstEmoji.innerText()).trim();
    await firstEmoji.click();
    await poll(async () => (await folderNames(page)).find((f) => f.name === 'Work')?.icon).toBe(
      emoji,
    );
    await poll(() => page.url()).toBe(`${baseUrl}/app?folder=fo-work`);

    await page.goto(`${baseUrl}/app`);
    await listRow(page, 's-work').waitFor();
    await workRow.getByRole('button', { name: 'Choose folder icon', exact: true }).click();
    await popover.getByRole('button', { name: 'Remove' }).click();
    await poll(async () => (await folderNames(page)).find((f) => f.name === 'Work')?.icon).toBe('');
    // Opening the picker counts as a click on the row, as the icon sits inside it.
    expect(page.url()).toBe(`${baseUrl}/app?folder=fo-work`);
  });

  it('deletes a folder after the confirmation; the shown one returns to /app', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, {
      path: '/app?folder=fo-work',
      waitFor: 's-work',
    });
    await listRow(page, 's-work').click();
    const folders = section(page, 'Folders');
    const deleteButton = (name: string) =>
      folders
        .locator('[data-sidebar="menu-item"]', { hasText: name })
        .getByRole('button', { name: 'Delete' });

    await deleteButton('Home').click({ force: true });
    const dialog = page.getByRole('dialog', { name: 'Delete folder' });
    await dialog
      .getByText(
        'Are you sure you want to delete this folder? This action cannot be undone. Any snippets assigned to this folder will be moved to uncategorized.',
      )
      .waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect((await folderNames(page)).map((f) => f.name)).toEqual(['Home', 'Work']);

    await deleteButton('Home').click({ force: true });
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await poll(async () => (await folderNames(page)).map((f) => f.name)).toEqual(['Work']);
    expect(page.url()).toBe(`${baseUrl}/app?folder=fo-work`);

    await deleteButton('Work').click({ force: true });
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await poll(() => page.url()).toBe(`${baseUrl}/app`);
    expect(await page.evaluate(() => localStorage.getItem('selectedSnippetId'))).toBe('null');
    await poll(() => pageSql(page, 'SELECT folder_id FROM snippets')).toEqual([
      { folder_id: null },
      { folder_id: null },
    ]);
    await section(page, 'Folders').getByText('No folders').waitFor();
  });

  it('creates tags in Purple or a chosen colour, refuses blanks and duplicates, renames and recolours', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, { waitFor: 's-work' });
    const tags = section(page, 'Tags');
    await typeNewRow(page, 'Tags', '   ', 'Enter');
    await typeNewRow(page, 'Tags', 'escaped', 'Escape');
    await typeNewRow(page, 'Tags', '  docker  ', 'Enter');
    await poll(tagRows.bind(null, page)).toEqual([
      { name: 'docker', color: 'bg-violet-200' },
      { name: 'shell', color: 'bg-green-200' },
      { name: 'sql', color: 'bg-blue-200' },
    ]);

    // A colour chosen through the new row's dot is held for the new tag.
    await tags.getByRole('button', { name: 'Create new tag' }).click();
    await tags
      .locator('[data-sidebar="menu-item"]', { has: page.getByRole('textbox') })
      .getByRole('button', { name: 'Change colour' })
      .click();
    const palette = page.getByRole('dialog').filter({ hasText: 'Colors' });
    await palette.getByRole('button', { name: 'Teal' }).click();
    // The palette stays open after a choice and marks the new one.
    expect(await palette.getByRole('button', { name: 'Teal' }).getAttribute('aria-pressed')).toBe(
      'true',
    );
    await page.keyboard.press('Escape');
    const field = tags.getByRole('textbox');
    await field.fill('🐳 compose');
    await field.press('Enter');
    await poll(async () => (await tagRows(page)).find((t) => t.name === '🐳 compose')?.color).toBe(
      'bg-teal-200',
    );

    // Same name in other capitals is refused with the notice; the row closes.
    await typeNewRow(page, 'Tags', 'SHELL', 'Enter');
    await page.getByText('Failed to create tag: A tag with this name already exists').waitFor();

    // Renaming to the same name after trimming writes nothing; a new name is stored trimmed.
    await tags.getByText('sql', { exact: true }).dblclick();
    await tags.getByRole('textbox').fill('  sql  ');
    await tags.getByRole('textbox').press('Enter');
    await tags.getByText('sql', { exact: true }).dblclick();
    await tags.getByRole('textbox').fill(' queries ');
    await tags.getByRole('textbox').press('Enter');
    await poll(async () => (await tagRows(page)).map((t) => t.name)).toContain('queries');
    expect(await page.getByText('Tag updated successfully').count()).toBe(1);

    // Recolouring through a tag's dot writes at once; opening the palette opens the tag's view.
    const shellRow = tags.locator('[data-sidebar="menu-item"]', { hasText: 'shell' });
    await shellRow.getByRole('button', { name: 'Change colour', exact: true }).click();
    await poll(() => page.url()).toBe(`${baseUrl}/app?tag=t-shell`);
    await page.goto(`${baseUrl}/app`);
    await listRow(page, 's-work').waitFor();
    await shellRow.getByRole('button', { name: 'Change colour', exact: true }).click();
    await page.goto(`${baseUrl}/app`);
    await listRow(page, 's-work').waitFor();
    await shellRow.getByRole('button', { name: 'Change colour', exact: true }).click();
    await palette.getByRole('button', { name: 'Orange' }).click();
    await poll(async () => (await tagRows(page)).find((t) => t.name === 'shell')?.color).toBe(
      'bg-orange-200',
    );
  });

  it('deletes a tag after the confirmation and removes it from its snippets', async () => {
    const { page } = await openLibrary(suite.browser, LIBRARY, {
      path: '/app?tag=t-shell',
      waitFor: 's-work',
    });
    const tags = section(page, 'Tags');
    await tags
      .locator('[data-sidebar="menu-item"]', { hasText: 'shell' })
      .getByRole('button', { name: 'Delete' })
      .click({ force: true });
    const dialog = page.getByRole('dialog', { name: 'Delete tag' });
    await dialog
      .getByText(
        'Are you sure you want to delete this tag? This action cannot be undone. Any snippets with this tag will have the tag removed.',
      )
      .waitFor();
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await poll(() => page.url()).toBe(`${baseUrl}/app`);
    await poll(() => pageSql(page, "SELECT tags FROM snippets WHERE id = 's-work'")).toEqual([
      { tags: '[]' },
    ]);
    expect((await tagRows(page)).map((t) => t.name)).toEqual(['sql']);
  });
});
