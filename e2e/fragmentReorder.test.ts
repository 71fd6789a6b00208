import type { Page } from 'playwright-core';
import { describe, expect, inject, it } from 'vitest';
import { pageSql } from './support/appPage';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, openSnippetWorkspace, snippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);

/** Starts recording, every frame, the tab titles in the order they stand on screen. */
function sampleTabOrderEachFrame(page: Page): Promise<void> {
  return page.evaluate(() => {
    const frames: string[][] = [];
    (window as unknown as { tabFrames: string[][] }).tabFrames = frames;
    const sample = () => {
      const tabs = [...document.querySelectorAll<HTMLElement>('[data-testid="fragment-tab"]')];
      frames.push(
        tabs
          .map((tab) => ({
            left: tab.getBoundingClientRect().left,
            title: tab.querySelector('input')?.value ?? '',
          }))
          .sort((a, b) => a.left - b.left)
          .map((tab) => tab.title),
      );
      requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
}

const sampledFrames = (page: Page) =>
  page.evaluate(() => (window as unknown as { tabFrames: string[][] }).tabFrames.length);

describe('reordering fragment tabs', () => {
  const suite = browserForSuite();

  it('a dropped tab stays where it was dropped in every frame while the order is stored', async () => {
    const { page } = await openSnippetWorkspace(
      suite.browser,
      standIn,
      baseUrl,
      {
        snippets: [snippetRow('s-1', 'Three parts')],
        fragments: [
          fragmentRow('f-a', 's-1', 'A', 0),
          fragmentRow('f-b', 's-1', 'B', 1),
          fragmentRow('f-c', 's-1', 'C', 2),
        ],
      },
      's-1',
    );
    const tabs = page.getByTestId('fragment-tab');
    await tabs.nth(2).click();
    await expect.poll(() => tabs.nth(2).getAttribute('aria-selected')).toBe('true');
    const source = (await tabs.nth(2).boundingBox())!;
    const target = (await tabs.nth(0).boundingBox())!;
    const y = source.y + source.height / 2;
    await page.mouse.move(source.x + source.width / 2, y);
    await page.mouse.down();
    // Past the 8-pixel start, then onto the first tab, in small steps the sorter follows.
    await page.mouse.move(source.x + source.width / 2 - 20, y, { steps: 5 });
    await page.mouse.move(target.x + 10, y, { steps: 15 });
    await page.locator('[data-testid="fragment-tab"].opacity-50').waitFor();
    await sampleTabOrderEachFrame(page);
    // The sorter has made room at the front: the drop will land there.
    await expect
      .poll(() =>
        page.evaluate(() =>
          (window as unknown as { tabFrames: string[][] }).tabFrames.at(-1)?.join(),
        ),
      )
      .toBe('C,A,B');
    await page.evaluate(() => {
      (window as unknown as { tabFrames: string[][] }).tabFrames.length = 0;
    });
    await page.mouse.up();

    // Until the order is stored and some frames after it.
    await expect
      .poll(
        async () =>
          (
            await pageSql<{ id: string }>(
              page,
              'SELECT id FROM fragments WHERE snippet_id = ? ORDER BY order_index',
              ['s-1'],
            )
          ).map((row) => row.id),
        { timeout: 20_000 },
      )
      .toEqual(['f-c', 'f-a', 'f-b']);
    await page.getByText('Fragment order updated').waitFor({ timeout: 20_000 });
    const storedAt = await sampledFrames(page);
    await expect
      .poll(() => sampledFrames(page), { timeout: 20_000 })
      .toBeGreaterThan(storedAt + 30);

    const frames = await page.evaluate(
      () => (window as unknown as { tabFrames: string[][] }).tabFrames,
    );
    // Every frame from the drop on shows the dropped order, none the old one.
    expect(frames.filter((order) => order.join() !== 'C,A,B')).toEqual([]);
  });
});
