import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { cachedQueryData, pageExecute, pageSql } from './support/appPage';
import { holdZeroDelayTimers } from './support/lateTimers';
import { animationsDone } from './support/settled';
import {
  editor,
  openSnippet,
  poll,
  standIn,
  stored,
  titleField,
} from './support/snippetWorkspacePage';
import { browserForSuite } from './support/suiteBrowser';
import { eventually } from './support/standIn';
import { fragmentRow, snippetRow, type Row } from './support/workspaceSession';

const tabTitles = (page: Page) =>
  page
    .getByTestId('fragment-tab')
    .evaluateAll((tabs) =>
      tabs.map((tab) => (tab.querySelector('input') as HTMLInputElement).value),
    );

async function chooseLanguage(page: Page, label: string) {
  await page.getByTestId('fragment-toolbar').getByRole('combobox', { name: 'Language' }).click();
  await page.getByRole('option', { name: label, exact: true }).click();
}

describe('snippet workspace', () => {
  const suite = browserForSuite();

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

  it('keeps a list open that opens before the list closed just before has handed focus back', async () => {
    const { page } = await openSnippet(
      suite.browser,
      {
        snippets: [snippetRow('s-1', 'Draft', { description: 'Ships the build' })],
        fragments: [fragmentRow('f-1', 's-1', 'Main', 0)],
        folders: [{ id: 'fo-1', name: 'Work', icon: null, parent_id: null }],
        tags: [{ id: 't-1', name: 'shell', color: 'bg-blue-200' }],
      },
      's-1',
    );
    const folderSearch = page.getByPlaceholder('Select a folder or create one');
    // The folder picker's trigger, named after the chosen folder: the first button of its row.
    const folderTrigger = page
      .getByRole('button', { name: 'Add Tag' })
      .locator('xpath=..')
      .getByRole('button')
      .first();
    const tagList = page
      .getByRole('dialog')
      .filter({ has: page.getByPlaceholder('Search or create a tag') });

    // Escape hands focus back to the trigger.
    await page.getByRole('button', { name: 'Select Folder' }).click();
    await folderSearch.press('Escape');
    await folderSearch.waitFor({ state: 'detached' });
    await poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe(
      'Select Folder',
    );

    // On a busy machine the folder list's focus return runs after the next click: here, held.
    await page.getByRole('button', { name: 'Select Folder' }).click();
    const release = await holdZeroDelayTimers(page);
    await page.getByRole('option', { name: 'Work' }).click();
    await folderSearch.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Add Tag' }).click();
    await tagList.waitFor();
    expect(await release()).toBeGreaterThan(0);
    // The focus return has run: focus stayed in the tag search, so the list stays.
    await expect(
      page.evaluate(() => document.activeElement?.getAttribute('placeholder')),
    ).resolves.toBe('Search or create a tag');
    await expect(tagList.getAttribute('data-state')).resolves.toBe('open');
    await page.getByRole('option', { name: /shell/ }).click();
    await poll(async () =>
      stored<Row>(page, 'SELECT folder_id, tags FROM snippets WHERE id = ?', ['s-1']),
    ).toEqual({ folder_id: 'fo-1', tags: '["t-1"]' });
    await page.keyboard.press('Escape');
    await tagList.waitFor({ state: 'detached' });

    // The same for the language list, then the folder list.
    const releaseLanguage = await holdZeroDelayTimers(page);
    await chooseLanguage(page, 'Python');
    await page.getByRole('listbox').waitFor({ state: 'detached' });
    await folderTrigger.click();
    await folderSearch.waitFor();
    expect(await releaseLanguage()).toBeGreaterThan(0);
    await expect(
      page.evaluate(() => document.activeElement?.getAttribute('placeholder')),
    ).resolves.toBe('Select a folder or create one');
    await page.getByRole('option', { name: 'No folder' }).click();
    await poll(async () =>
      stored<Row>(
        page,
        'SELECT s.folder_id, f.language FROM snippets s JOIN fragments f ON f.snippet_id = s.id',
      ),
    ).toEqual({ folder_id: null, language: 'python' });
  });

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
});
