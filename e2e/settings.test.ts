import { mkdirSync, readFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';
import { beforeAll, describe, expect, inject, it, vi } from 'vitest';
import {
  cachedQueryData,
  holdDatabaseWrites,
  openSettingsByHook,
  pageSql,
  signInByStorage,
} from './support/appPage';
import { openPage, type ConsoleRecord } from './support/browser';
import { eventually, StandIn, type SeededUser } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { snippetRow as seedSnippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/settings';
const PASSWORD = 'correct horse battery';
// Two accounts, syncs and uploads in one test: slow on a loaded machine.
vi.setConfig({ testTimeout: 180_000 });

const snippetRow = (id: string, title: string, extra: Record<string, unknown> = {}) =>
  seedSnippetRow(id, title, {
    created_at: '2025-01-01T10:00:00.000Z',
    updated_at: '2025-01-02T10:00:00.000Z',
    ...extra,
  });

function fragmentRow(
  id: string,
  snippetId: string,
  order: number,
  extra: Record<string, unknown> = {},
) {
  return {
    id,
    snippet_id: snippetId,
    title: `Part ${order + 1}`,
    content: `line ${order}\nnext ✓`,
    language: 'python',
    order_index: order,
    created_at: '2025-01-01T10:00:00.000Z',
    updated_at: '2025-01-01T10:00:00.000Z',
    ...extra,
  };
}

const LIBRARY = {
  folders: [{ id: 'fo-1', name: 'Algorithms', icon: '📁', parent_id: null }],
  tags: [
    { id: 't-1', name: 'Python', color: 'bg-blue-200' },
    { id: 't-2', name: 'Math', color: 'bg-green-200' },
  ],
  snippets: [
    snippetRow('s-1', 'Factorial', {
      description: 'Recursion',
      folder_id: 'fo-1',
      tags: ['t-2', 't-1'],
      context: 'Why recursion',
      is_favorite: 1,
      updated_at: '2025-03-01T10:00:00.000Z',
    }),
    snippetRow('s-2', 'Bare snippet', { updated_at: '2025-02-01T10:00:00.000Z' }),
    snippetRow('s-3', 'In the trash', { status: 'trash' }),
  ],
  fragments: [
    fragmentRow('f-1', 's-1', 0),
    fragmentRow('f-2', 's-1', 1, { language: null }),
    fragmentRow('f-3', 's-3', 0),
  ],
};

async function openWorkspace(
  browser: Browser,
  seeded: SeededUser,
  width = 1280,
): Promise<{ page: Page; consoleLines: ConsoleRecord[] }> {
  const { page, consoleLines } = await openPage(browser, { viewport: { width, height: 900 } });
  await signInByStorage(page, baseUrl, seeded);
  await page.goto(`${baseUrl}/app`);
  await page.getByTestId('snippet-list-panel').waitFor({ timeout: 30_000 });
  return { page, consoleLines };
}

async function openTab(page: Page, tab: 'account' | 'editor' | 'data') {
  await openSettingsByHook(page, tab);
  await page.getByRole('dialog', { name: 'Settings' }).waitFor();
}

async function exportLibrary(page: Page): Promise<{ name: string; text: string }> {
  await openTab(page, 'data');
  const button = page.getByRole('button', { name: 'Export Snippets as JSON' });
  await expect.poll(() => button.isEnabled()).toBe(true);
  const [download] = await Promise.all([page.waitForEvent('download'), button.click()]);
  const path = await download.path();
  await page.getByText('Snippets exported successfully').waitFor();
  return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8') };
}

async function importFile(page: Page, name: string, text: string) {
  await page.getByTestId('import-file').setInputFiles({
    name,
    mimeType: 'application/json',
    buffer: Buffer.from(text, 'utf8'),
  });
}

async function waitForSnippets(page: Page, count: number) {
  await eventually(
    () => pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM snippets'),
    (rows) => rows[0]?.n === count,
  );
  // The lists refresh shortly after the rows land; the export reads the main list, which leaves
  // the trash out.
  const [listed] = await pageSql<{ n: number }>(
    page,
    "SELECT count(*) AS n FROM snippets WHERE status != 'trash'",
  );
  await expect
    .poll(async () => (await cachedQueryData<unknown[]>(page, ['snippets']))?.length, {
      timeout: 20_000,
    })
    .toBe(listed!.n);
}

describe('settings, export and import', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('exports the library as a download, and importing it into a fresh account gives the same records', async () => {
    await standIn.reset();
    const first = await standIn.seed({
      email: 'ada@example.com',
      password: PASSWORD,
      rows: LIBRARY,
    });
    let { page } = await openWorkspace(suite.browser, first);
    await waitForSnippets(page, 3);
    const exported = await exportLibrary(page);
    expect(exported.name).toBe(`snippets-export-${new Date().toISOString().slice(0, 10)}.json`);
    expect(exported.text.endsWith('\n')).toBe(false);
    const records = JSON.parse(exported.text) as Record<string, unknown>[];
    expect(records).toEqual([
      {
        title: 'Factorial',
        description: 'Recursion',
        folder: 'Algorithms',
        tags: ['Math', 'Python'],
        is_favorite: true,
        updated_at: '2025-03-01T10:00:00.000Z',
        created_at: '2025-01-01T10:00:00.000Z',
        fragments: [
          { title: 'Part 1', content: 'line 0\nnext ✓', language: 'python' },
          { title: 'Part 2', content: 'line 1\nnext ✓', language: null },
        ],
        context: 'Why recursion',
      },
      {
        title: 'Bare snippet',
        is_favorite: false,
        updated_at: '2025-02-01T10:00:00.000Z',
        created_at: '2025-01-01T10:00:00.000Z',
        fragments: [],
      },
    ]);
    await page.screenshot({ path: `${ARTIFACTS}/data-tab.png` });
    await page.context().close();

    const second = await standIn.seed({ email: 'grace@example.com', password: PASSWORD });
    ({ page } = await openWorkspace(suite.browser, second));
    await openTab(page, 'data');
    await importFile(page, exported.name, exported.text);
    await page.getByText('Snippets imported successfully').waitFor({ timeout: 30_000 });
    await waitForSnippets(page, 2);
    const again = await exportLibrary(page);
    // A fragment without a language comes back as plain text: the import reads null as such.
    const expected = records.map((record) => ({
      ...record,
      fragments: (record.fragments as { language: string | null }[]).map((fragment) => ({
        ...fragment,
        language: fragment.language ?? 'plaintext',
      })),
    }));
    expect(JSON.parse(again.text)).toEqual(expected);
    // The new rows reach the backend under the new account.
    const uploaded = await eventually(
      () => standIn.rows<{ user_id: string; title: string }>('snippets'),
      (rows) => rows.filter((row) => row.user_id === second.user.id).length === 2,
    );
    expect(
      uploaded
        .filter((row) => row.user_id === second.user.id)
        .map((row) => row.title)
        .sort(),
    ).toEqual(['Bare snippet', 'Factorial']);
  });

  it('imports a SnippetsLab export with nested folders, tags and lexers, and tells a bad file without writing', async () => {
    await standIn.reset();
    const seeded = await standIn.seed({ email: 'lin@example.com', password: PASSWORD });
    const { page } = await openWorkspace(suite.browser, seeded);
    await openTab(page, 'data');
    await page.getByRole('combobox', { name: 'Import Format' }).click();
    await page.getByRole('option', { name: 'SnippetsLab JSON' }).click();
    await page
      .getByText('Export your snippets from SnippetsLab as JSON, then import them here.')
      .waitFor();

    // The file is read in a worker of its own; its errors reach the same notices.
    const reader = page.waitForEvent('worker');
    await importFile(page, 'broken.json', '{"contents": {"snippets": 3}}');
    expect((await reader).url()).toMatch(/\/assets\/importFile\.worker-[\w-]+\.js$/);
    await page
      .getByText(
        'Failed to import snippets: Invalid SnippetsLab format: expected contents.snippets array',
      )
      .waitFor();
    await importFile(page, 'not-json.json', '{"contents": ');
    await page.getByText(/^Failed to import snippets: .*JSON/).waitFor();
    expect(await pageSql(page, 'SELECT id FROM folders')).toEqual([]);

    const fixture = readFileSync('e2e/fixtures/snippetslab-export.json', 'utf8');
    await importFile(page, 'snippetslab-export.json', fixture);
    await page.getByText('Snippets imported successfully').waitFor({ timeout: 30_000 });
    const rows = await pageSql<{
      title: string;
      folder: string | null;
      tags: string;
      languages: string;
    }>(
      page,
      `SELECT s.title, f.name AS folder,
         (SELECT json_group_array(t.name) FROM json_each(s.tags) j JOIN tags t ON t.id = j.value) AS tags,
         (SELECT json_group_array(language) FROM (SELECT language FROM fragments WHERE snippet_id = s.id ORDER BY order_index)) AS languages
       FROM snippets s LEFT JOIN folders f ON f.id = s.folder_id ORDER BY s.title`,
    );
    expect(
      rows.map((row) => [row.title, row.folder, JSON.parse(row.tags), JSON.parse(row.languages)]),
    ).toEqual([
      ['Deploy script', 'Scripts', ['shell', 'ops'], ['bash', 'plaintext']],
      ['Nightly report', 'Reports', ['sql'], ['sql']],
      ['Quick note', null, [], []],
      ['Top-level helper', 'Work', ['ops'], ['python']],
    ]);
    const folders = await pageSql<{ name: string }>(page, 'SELECT name FROM folders ORDER BY name');
    expect(folders.map((folder) => folder.name)).toEqual(['Reports', 'Scripts', 'Work']);
  });

  it('cancelling half-way keeps exactly the snippets written so far', async () => {
    await standIn.reset();
    const seeded = await standIn.seed({ email: 'kay@example.com', password: PASSWORD });
    const { page } = await openWorkspace(suite.browser, seeded);
    await openTab(page, 'data');
    const total = 1000;
    const file = JSON.stringify(
      Array.from({ length: total }, (_, index) => ({
        title: `Snippet ${index}`,
        fragments: [
          { title: 'a', content: 'x'.repeat(500) },
          { title: 'b', content: 'y' },
        ],
      })),
    );
    await importFile(page, 'many.json', file);
    await page.getByText('Importing snippets...').waitFor({ timeout: 30_000 });
    await page.screenshot({ path: `${ARTIFACTS}/import-running.png` });
    // Held between two of the import's commits, so the cancel lands half-way however fast the
    // import runs.
    const releaseWrites = await holdDatabaseWrites(page);
    await page.getByRole('button', { name: 'Cancel Import' }).click();
    await page.getByRole('button', { name: 'Cancelling...' }).waitFor();
    await releaseWrites();
    await page.getByText('Import cancelled').waitFor();
    await expect
      .poll(() => page.getByRole('button', { name: 'Import Snippets from JSON' }).isEnabled())
      .toBe(true);
    const written = await pageSql<{ title: string; fragments: number }>(
      page,
      'SELECT title, (SELECT count(*) FROM fragments WHERE snippet_id = s.id) AS fragments FROM snippets s ORDER BY created_at',
    );
    expect(written.length).toBeGreaterThan(0);
    expect(written.length).toBeLessThan(total);
    // Every snippet but possibly the one under way has both fragments.
    expect(written.slice(0, -1).every((row) => row.fragments === 2)).toBe(true);
    const local = written.length;
    await eventually(
      () => standIn.rows<{ user_id: string }>('snippets'),
      (rows) => rows.filter((row) => row.user_id === seeded.user.id).length === local,
      60_000,
    );
  });

  it('saves the editor preferences to the backend row and reads them back after a reload', async () => {
    await standIn.reset();
    const seeded = await standIn.seed({ email: 'mo@example.com', password: PASSWORD });
    const { page } = await openWorkspace(suite.browser, seeded);
    await openTab(page, 'editor');
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await expect(dialog.getByText('Desktop App').count()).resolves.toBe(0);
    await page.screenshot({ path: `${ARTIFACTS}/editor-tab.png` });

    await dialog.getByRole('combobox', { name: 'Language' }).click();
    await page.getByRole('option', { name: 'Python' }).click();
    await page.getByText('Default language updated').waitFor();
    await dialog.getByRole('slider').focus();
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await dialog.getByText('16px').waitFor();
    await dialog.getByRole('switch', { name: 'Generate lowercase tags' }).click();
    await dialog.getByLabel('Word separator for AI tags').fill('_');
    await dialog.getByRole('button', { name: 'Dark' }).click();
    await dialog.getByRole('button', { name: 'Teal' }).click();

    const row = await eventually(
      () => standIn.rows<Record<string, unknown>>('user_settings'),
      (rows) =>
        rows.length === 1 &&
        rows[0]!.code_font_size === 16 &&
        rows[0]!.tag_delimiter === '_' &&
        rows[0]!.lowercase_tags === false &&
        rows[0]!.default_language === 'python',
    );
    expect(row[0]!.user_id).toBe(seeded.user.id);
    const rootClasses = await page.evaluate(() => document.documentElement.className);
    expect(rootClasses).toContain('dark');
    expect(rootClasses).toContain('accent-teal');
    await page.screenshot({ path: `${ARTIFACTS}/editor-tab-dark.png` });

    await page.reload();
    await page.getByTestId('snippet-list-panel').waitFor({ timeout: 30_000 });
    await openTab(page, 'editor');
    await dialog.getByText('16px').waitFor();
    await expect(
      dialog.getByRole('switch', { name: 'Generate lowercase tags' }).getAttribute('aria-checked'),
    ).resolves.toBe('false');
    await expect(dialog.getByLabel('Word separator for AI tags').inputValue()).resolves.toBe('_');
    await expect(
      dialog.getByRole('combobox', { name: 'Language' }).textContent(),
    ).resolves.toContain('Python');
  });

  it('shows the account tab with the profile, checks the names, and the narrow tab select', async () => {
    await standIn.reset();
    const seeded = await standIn.seed({
      email: 'ines@example.com',
      password: PASSWORD,
      first_name: 'Ines',
      last_name: 'Moreau',
    });
    const { page } = await openWorkspace(suite.browser, seeded);
    await openTab(page, 'account');
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await expect.poll(() => dialog.getByLabel('First Name').inputValue()).toBe('Ines');
    await expect(dialog.getByLabel('Email').isDisabled()).resolves.toBe(true);
    await expect(dialog.getByLabel('Email').inputValue()).resolves.toBe('ines@example.com');
    await page.screenshot({ path: `${ARTIFACTS}/account-tab.png` });
    await dialog.getByLabel('First Name').fill('');
    await dialog.getByRole('button', { name: 'Save Changes' }).click();
    await dialog.getByText('First name is required').waitFor();
    await dialog.getByLabel('First Name').fill('Inès');
    await expect.poll(() => dialog.getByText('First name is required').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Save Changes' }).click();
    await page.getByText('Account settings saved').first().waitFor();

    await page.setViewportSize({ width: 420, height: 800 });
    await dialog.getByRole('combobox', { name: 'Settings tab' }).click();
    await page.getByRole('option', { name: 'Data' }).click();
    await dialog.getByText('Import Data').waitFor();
    await page.screenshot({ path: `${ARTIFACTS}/narrow-data-tab.png` });
  });

  it('deleting the account removes its rows on the backend and returns to /auth', async () => {
    await standIn.reset();
    const seeded = await standIn.seed({
      email: 'del@example.com',
      password: PASSWORD,
      rows: LIBRARY,
    });
    const other = await standIn.seed({
      email: 'stay@example.com',
      password: PASSWORD,
      rows: { folders: [{ id: 'o-1', name: 'Theirs' }] },
    });
    const { page } = await openWorkspace(suite.browser, seeded);
    await waitForSnippets(page, 3);
    await openTab(page, 'data');
    await page.getByRole('button', { name: 'Delete Account' }).click();
    await page.getByRole('alertdialog', { name: 'Delete Your Account?' }).waitFor();
    await page.screenshot({ path: `${ARTIFACTS}/delete-confirmation.png` });
    await page.getByRole('button', { name: 'Delete My Account' }).click();
    await page.waitForURL(`${baseUrl}/auth`, { timeout: 30_000 });
    await page
      .getByText('Your account and all associated data have been permanently deleted.')
      .waitFor();
    for (const table of ['snippets', 'fragments', 'folders', 'tags']) {
      const rows = await standIn.rows<{ user_id: string }>(table);
      expect(rows.filter((row) => row.user_id === seeded.user.id)).toEqual([]);
    }
    expect((await standIn.rows<{ user_id: string }>('folders')).map((row) => row.user_id)).toEqual([
      other.user.id,
    ]);
    expect(await pageSql(page, 'SELECT id FROM snippets')).toEqual([]);
  });
});
