import { describe, expect, it } from 'vitest';
import { browserForSuite } from '../support/suiteBrowser';
import { listRow, openLibrary, sidebar, waitForOpenSnippet } from './libraryFixture';

describe('the console of a page load in a browser', () => {
  const suite = browserForSuite();

  it('holds no error or warning beyond the one line of the deep-link listener', async () => {
    const { page, consoleLines } = await openLibrary(
      suite.browser,
      {
        folders: [{ id: 'fo-work', name: 'Work' }],
        snippets: [{ id: 's-one', title: 'One', folder_id: 'fo-work' }],
      },
      { waitFor: 's-one' },
    );
    // One whole page load of the workspace, from its start.
    consoleLines.length = 0;
    await page.reload();
    await listRow(page, 's-one').waitFor({ timeout: 20_000 });
    // Address changes, which once subscribed the listener again each time.
    await sidebar(page).getByRole('button', { name: 'Favorites' }).click();
    await page.waitForURL(/view=favorites/);
    await sidebar(page).getByRole('button', { name: 'Work' }).click();
    await listRow(page, 's-one').click();
    await waitForOpenSnippet(page, 'One');

    // The libraries' own notes ("[PowerSync]: ...", "[PostHog.js] ...") are theirs, not ours.
    const loud = consoleLines.filter(
      (line) =>
        ['error', 'warning', 'pageerror'].includes(line.type) && !/^\[[\w.]+\]/.test(line.text),
    );
    // Outside the desktop shell the listener has no host to subscribe to, and says so once.
    expect(loud.map((line) => line.text.split('\n')[0])).toEqual([
      expect.stringMatching(/^Failed to register deep-link listener/),
    ]);
  });
});
