import { describe, expect, inject, it } from 'vitest';
import { pageSql } from './support/appPage';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, openSnippetWorkspace, snippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 30_000, ...options });

describe('a fragment larger than the backend accepts', () => {
  const suite = browserForSuite();

  it('is refused with a notice and nothing written; a later small edit reaches the backend', async () => {
    const { page } = await openSnippetWorkspace(
      suite.browser,
      standIn,
      baseUrl,
      {
        snippets: [snippetRow('s-1', 'Big paste')],
        fragments: [fragmentRow('f-1', 's-1', 'main.txt', 0, { content: 'small' })],
      },
      's-1',
    );
    const editor = page.locator('[data-testid="fragment-pane"] .cm-content').first();
    await editor.click();
    await page.keyboard.press('End');
    // A paste of 6 MB, as the clipboard hands it to the editor.
    await editor.evaluate((element) => {
      const data = new DataTransfer();
      data.setData('text/plain', 'x'.repeat(6 * 1024 * 1024));
      element.dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
      );
    });
    await page.getByText('Fragment too large to save').waitFor();
    await page.getByText('The backend accepts up to 5 MB per fragment').waitFor();
    await page.screenshot({ path: 'test-artifacts/oversized-fragment.png' });
    const [stored] = await pageSql<{ content: string }>(
      page,
      'SELECT content FROM fragments WHERE id = ?',
      ['f-1'],
    );
    expect(stored?.content).toBe('small');
    const [queued] = await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM ps_crud');
    expect(queued?.n).toBe(0);

    await page.keyboard.press('Control+z');
    await poll(() => editor.innerText()).toBe('small');
    await page.keyboard.press('End');
    await page.keyboard.type(' ok');
    await poll(async () => {
      const rows = await standIn.rows<{ id: string; content: string }>('fragments');
      return rows.find((row) => row.id === 'f-1')?.content;
    }).toBe('small ok');
  });
});
