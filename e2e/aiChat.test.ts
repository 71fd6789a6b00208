import { mkdirSync } from 'node:fs';
import type { Browser, Page, Route } from 'playwright-core';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { pageSql } from './support/appPage';
import { animationsDone, expectNothingWithin } from './support/settled';
import { browserForSuite } from './support/suiteBrowser';
import { StandIn } from './support/standIn';
import {
  fragmentRow,
  openSnippetWorkspace,
  snippetRow,
  type OpenWorkspaceOptions,
  type Row,
} from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const ARTIFACTS = 'test-artifacts/ai-chat';
const CHAT_PATH = '**/functions/v1/chat-with-snippets';

const poll: typeof expect.poll = (actual, options) =>
  expect.poll(actual, { timeout: 15_000, ...options });

const SORT_CODE = 'def sort_by_age(people):\n    return sorted(people, key=lambda p: p.age)';

const rows = {
  snippets: [snippetRow('s-1', 'Sorting helpers', { description: 'Sorts people' })],
  fragments: [fragmentRow('f-1', 's-1', 'sort.py', 0, { content: SORT_CODE, language: 'python' })],
};

/** Signs in with the sorting snippet open and shows the workspace. */
const openWorkspace = (browser: Browser, options: OpenWorkspaceOptions = {}) =>
  openSnippetWorkspace(browser, standIn, baseUrl, rows, 's-1', {
    width: 1400,
    height: 900,
    ...options,
  });

const panel = (page: Page) => page.getByTestId('ai-chat');
const answers = (page: Page) => panel(page).getByTestId('chat-answer');

async function openChat(page: Page) {
  await page.getByTestId('ai-chat-button').click();
  await poll(() => panel(page).getAttribute('data-state')).toBe('open');
  await animationsDone(panel(page));
}

async function ask(page: Page, question: string) {
  await panel(page).getByPlaceholder('Send a message...').fill(question);
  await panel(page).getByPlaceholder('Send a message...').press('Enter');
}

/** Waits until no answer is streaming any more. */
async function answered(page: Page, count: number) {
  await poll(() => answers(page).count()).toBe(count);
  await poll(() => panel(page).locator('[data-streaming]').count()).toBe(0);
}

function toast(page: Page, title: string) {
  return page.locator('ol > li').filter({ hasText: title }).first();
}

function sseBody(pieces: string[], ending = 'data: [DONE]\n\n'): string {
  return (
    pieces
      .map(
        (content) => `data: ${JSON.stringify({ choices: [{ index: 0, delta: { content } }] })}\n\n`,
      )
      .join('') + ending
  );
}

function answerWith(body: string, contentType = 'text/event-stream') {
  return (route: Route) =>
    route.fulfill({ status: 200, headers: { 'content-type': contentType }, body });
}

describe('AI chat', () => {
  const suite = browserForSuite();
  beforeAll(() => {
    mkdirSync(ARTIFACTS, { recursive: true });
  });

  it('streams an answer in pieces and adds its code block to the open snippet', async () => {
    const opened = await openWorkspace(suite.browser);
    const { page, consoleLines } = opened;
    await openChat(page);
    await expect(panel(page).getByText('How can I help you today?').isVisible()).resolves.toBe(
      true,
    );
    await page.screenshot({ path: `${ARTIFACTS}/empty-light.png` });
    await expect(panel(page).getByTestId('chat-context').innerText()).resolves.toContain(
      'Sorting helpers',
    );

    // Samples the streamed answer's text as it grows.
    await page.evaluate(() => {
      const seen: number[] = [];
      (window as unknown as { seen: number[] }).seen = seen;
      const sample = () => {
        const streaming = document.querySelector('[data-testid="chat-answer"][data-streaming]');
        const length = streaming?.textContent?.length ?? 0;
        if (length && seen.at(-1) !== length) seen.push(length);
        requestAnimationFrame(sample);
      };
      sample();
    });
    const request = page.waitForRequest(CHAT_PATH);
    await ask(page, 'How do I sort people by age?');
    const sent = await request;
    await answered(page, 1);

    const headers = sent.headers();
    const session = await page.evaluate(
      () => JSON.parse(localStorage.getItem('tavrin_auth_token')!).access_token as string,
    );
    expect(sent.method()).toBe('POST');
    expect(headers['content-type']).toBe('application/json');
    expect(headers.authorization).toBe(`Bearer ${session}`);
    expect(headers.apikey).toBeUndefined();
    expect(sent.postDataJSON()).toEqual({
      messages: [{ role: 'user', content: 'How do I sort people by age?' }],
      snippetsContext: [
        {
          id: 's-1',
          title: 'Sorting helpers',
          description: 'Sorts people',
          fragments: [{ title: 'sort.py', language: 'python', content: SORT_CODE }],
        },
      ],
    });
    const seen = await page.evaluate(() => (window as unknown as { seen: number[] }).seen);
    expect(seen.length).toBeGreaterThanOrEqual(3);

    // The finished answer is markdown: the stand-in's closest match comes as a titled code block.
    const block = answers(page).first().getByTestId('chat-code-block');
    await expect(block.innerText()).resolves.toContain('sort.py');
    await expect(block.locator('.cm-content').innerText()).resolves.toBe(SORT_CODE);
    await block.hover();
    await block.getByRole('button', { name: 'Add to "Sorting helpers"' }).click();
    await toast(page, 'Code added to current snippet!').waitFor();
    await poll(() =>
      pageSql(
        page,
        'SELECT title, content, language FROM fragments WHERE snippet_id = ? ORDER BY order_index',
        ['s-1'],
      ),
    ).toEqual([
      { title: 'sort.py', content: SORT_CODE, language: 'python' },
      { title: 'sort.py', content: SORT_CODE, language: 'python' },
    ]);
    expect(consoleLines.filter((line) => line.type === 'pageerror')).toEqual([]);
  });

  it('saves a two-line code block as a snippet titled by its fence; a one-line block is a chip', async () => {
    const opened = await openWorkspace(suite.browser);
    const { page } = opened;
    await openChat(page);
    // A second answer with a two-line block titled by its fence and a one-line block.
    await page.route(
      CHAT_PATH,
      answerWith(
        sseBody([
          'Try this:\n\n```sql main.py\nSELECT 1;\n',
          'SELECT 2;\n```\n\nand\n\n```js\nrun()\n```',
        ]),
      ),
    );
    await ask(page, 'And in SQL?');
    await answered(page, 1);
    const second = answers(page).first();
    await expect(second.getByTestId('chat-code-block').count()).resolves.toBe(1);
    await expect(second.locator('code', { hasText: 'run()' }).count()).resolves.toBe(1);
    await second.getByTestId('chat-code-block').hover();
    await second.getByRole('button', { name: 'Save as snippet' }).click();
    await toast(page, 'Code saved as new snippet!').waitFor();
    const savedRows = () =>
      pageSql<Row>(
        page,
        "SELECT s.title, s.description, f.title AS fragment, f.content, f.language FROM snippets s JOIN fragments f ON f.snippet_id = s.id WHERE s.id <> 's-1'",
      );
    await poll(async () => (await savedRows()).length).toBe(1);
    const [saved] = await savedRows();
    expect(saved).toEqual({
      title: 'main.py',
      description: 'Code snippet generated from AI chat',
      fragment: 'main.py',
      content: 'SELECT 1;\nSELECT 2;',
      language: 'sql',
    });
    await page.screenshot({ path: `${ARTIFACTS}/conversation-light.png` });
  });

  it('keeps the conversation across a reload until it is cleared', async () => {
    const opened = await openWorkspace(suite.browser);
    const { page, consoleLines } = opened;
    await openChat(page);
    await ask(page, 'How do I sort people by age?');
    await answered(page, 1);
    await ask(page, 'And in SQL?');
    await answered(page, 2);

    // The conversation survives a reload; clearing it survives one too.
    await page.reload();
    await page.getByLabel('Snippet title').waitFor({ timeout: 60_000 });
    await openChat(page);
    await expect(panel(page).getByTestId('chat-question').allInnerTexts()).resolves.toEqual([
      expect.stringContaining('How do I sort people by age?'),
      expect.stringContaining('And in SQL?'),
    ]);
    await expect(answers(page).count()).resolves.toBe(2);
    await expect(answers(page).first().getByTestId('chat-code-block').count()).resolves.toBe(1);
    await panel(page).getByRole('button', { name: 'Clear chat' }).click();
    await panel(page).getByText('How can I help you today?').waitFor();
    await expect(page.evaluate(() => localStorage.getItem('ai-chat-messages'))).resolves.toBeNull();
    await page.reload();
    await page.getByLabel('Snippet title').waitFor({ timeout: 60_000 });
    await openChat(page);
    await panel(page).getByText('How can I help you today?').waitFor();
    expect(consoleLines.filter((line) => line.type === 'pageerror')).toEqual([]);
  }, 120_000);

  it('resizes from its left edge, keeps the width, and closes when dragged too narrow', async () => {
    const opened = await openWorkspace(suite.browser);
    const { page } = opened;
    await openChat(page);
    const width = () => panel(page).evaluate((element) => element.getBoundingClientRect().width);
    await expect(width()).resolves.toBe(600);
    const handle = await panel(page).getByTestId('ai-chat-resize').boundingBox();
    const x = handle!.x + handle!.width / 2;
    const y = handle!.y + 300;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 2000, y, { steps: 4 });
    await page.mouse.up();
    await expect(width()).resolves.toBe(1400 - 100);
    await expect(page.evaluate(() => localStorage.getItem('ai-chat-width'))).resolves.toBe('1300');

    await page.reload();
    await page.getByLabel('Snippet title').waitFor({ timeout: 60_000 });
    await openChat(page);
    await expect(width()).resolves.toBe(1300);

    // Dragged right below 15 % of the window: closed, and the width stays stored as it was.
    const start = await panel(page).getByTestId('ai-chat-resize').boundingBox();
    await page.mouse.move(start!.x + 4, y);
    await page.mouse.down();
    await page.mouse.move(1390, y, { steps: 6 });
    await page.mouse.up();
    await poll(() => panel(page).getAttribute('data-state')).toBe('closed');
    await expect(page.evaluate(() => localStorage.getItem('ai-chat-width'))).resolves.toBe('1300');
    await page.getByTestId('ai-chat-button').waitFor();
  });

  it('shows notices for failed answers, keeps what arrived, and runs nothing from hostile markdown', async () => {
    const opened = await openWorkspace(suite.browser, {
      storage: { 'ai-chat-messages': '[{"id": broken' },
    });
    const { page, consoleLines } = opened;
    await openChat(page);
    // An unreadable stored conversation reads as none.
    await panel(page).getByText('How can I help you today?').waitFor();

    // A 500 with a JSON body.
    await page.route(CHAT_PATH, (route) =>
      route.fulfill({
        status: 500,
        contentType: 'application/json',
        body: JSON.stringify({ error: 'boom', message: 'boom' }),
      }),
    );
    await ask(page, 'First question');
    await toast(page, 'Failed to get AI response').getByText('Failed to connect to AI').waitFor();
    await expect(panel(page).getByTestId('chat-question').count()).resolves.toBe(1);
    await expect(answers(page).count()).resolves.toBe(0);
    await poll(() => panel(page).getByRole('button', { name: 'Send message' }).count()).toBe(1);

    // A stream that ends in the middle of an event keeps what came before it.
    await page.unrouteAll();
    await page.route(
      CHAT_PATH,
      answerWith(sseBody(['Partial ', 'answer'], 'data: {"choices":[{"delta":{"content":"lost')),
    );
    await ask(page, 'Second question');
    await answered(page, 1);
    await expect(answers(page).first().innerText()).resolves.toContain('Partial answer');
    await expect(answers(page).first().innerText()).resolves.not.toContain('lost');

    // Hostile markdown: embedded HTML stays text, script addresses go nowhere.
    const hostile = [
      '<img src="x" onerror="window.__ran = 1">',
      '<script>window.__ran = 2</script>',
      '[click me](javascript:window.__ran=3)',
      '<a href="javascript:window.__ran=4">raw link</a>',
      '![pic](javascript:window.__ran=5)',
    ].join('\n\n');
    await page.unrouteAll();
    await page.route(CHAT_PATH, answerWith(sseBody([hostile])));
    await ask(page, 'Third question');
    await answered(page, 2);
    const third = answers(page).nth(1);
    await expect(third.locator('img[onerror], script').count()).resolves.toBe(0);
    await expect(third.innerText()).resolves.toContain('<script>window.__ran = 2</script>');
    await third.getByText('click me').click();
    // A script behind the link would run without a trace to wait for.
    await expectNothingWithin(300, async () => {
      await expect(third.locator('a[href^="javascript"]').count()).resolves.toBe(0);
      await expect(
        page.evaluate(() => (window as unknown as { __ran?: number }).__ran),
      ).resolves.toBeUndefined();
    });

    // A plain-text answer of 2 MB.
    const big = 'line of plain text for the large answer test\n'.repeat(46_000);
    await page.unrouteAll();
    await page.route(CHAT_PATH, answerWith(big, 'text/plain; charset=utf-8'));
    await ask(page, 'Fourth question');
    await answered(page, 3);
    await poll(
      () =>
        answers(page)
          .nth(2)
          .evaluate((element) => element.textContent?.length ?? 0),
      { timeout: 30_000 },
    ).toBeGreaterThan(big.length - 100);
    const stored = await page.evaluate(() => localStorage.getItem('ai-chat-messages')?.length ?? 0);
    expect(stored).toBeGreaterThan(big.length);
    await panel(page).getByRole('button', { name: 'Clear chat' }).click();
    await panel(page).getByText('How can I help you today?').waitFor();

    expect(consoleLines.filter((line) => line.type === 'pageerror')).toEqual([]);
    expect(
      consoleLines.some((line) => line.text.includes('[AIChat] Failed response status:')),
    ).toBe(true);
  }, 120_000);

  it('looks right in the dark theme and on a narrow window', async () => {
    const opened = await openWorkspace(suite.browser, { theme: 'dark' });
    const { page } = opened;
    await openChat(page);
    await page.screenshot({ path: `${ARTIFACTS}/empty-dark.png` });
    await ask(page, 'How do I sort people by age?');
    await answered(page, 1);
    await answers(page).first().getByTestId('chat-code-block').hover();
    await animationsDone(answers(page).first());
    await page.screenshot({ path: `${ARTIFACTS}/conversation-dark.png` });

    // On a narrow window the panel covers the window and slides down when closed.
    await page.setViewportSize({ width: 500, height: 800 });
    await poll(() => panel(page).evaluate((element) => element.getBoundingClientRect().width)).toBe(
      500,
    );
    await animationsDone(panel(page));
    await page.screenshot({ path: `${ARTIFACTS}/narrow-dark.png` });
    await panel(page).getByPlaceholder('Send a message...').fill('half-typed');
    await panel(page).getByRole('button', { name: 'Close chat' }).click();
    await poll(() => panel(page).evaluate((element) => element.getBoundingClientRect().top)).toBe(
      800,
    );
    // Slid out, the panel holds nothing to find or click; reopened, it has kept its state.
    await poll(() => panel(page).locator('header, footer').count()).toBe(0);
    await openChat(page);
    await expect(panel(page).getByPlaceholder('Send a message...').inputValue()).resolves.toBe(
      'half-typed',
    );
    await expect(answers(page).count()).resolves.toBe(1);
  });
});
