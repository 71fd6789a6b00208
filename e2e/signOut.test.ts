import type { Page } from 'playwright-core';
import { DEFAULT_ANON_KEY } from '../backend/server';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { signOutInPage } from './support/accounts';
import { pageExecute, pageSql, signInByStorage } from './support/appPage';
import { openPage } from './support/browser';
import { eventually, StandIn, type SeededUser } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { fragmentRow, snippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const PASSWORD = 'correct horse battery';

let counter = 0;
function address(label: string): string {
  counter += 1;
  return `${label}-${counter}-${Date.now()}@example.com`;
}

async function seeNotice(page: Page, title: string, description: string): Promise<void> {
  const toast = page.locator('ol > li').filter({ hasText: title });
  await toast.getByText(description, { exact: true }).first().waitFor();
}

/** Every value the page's IndexedDB databases hold, byte arrays read as Latin-1 text. */
function storedPages(page: Page): Promise<string> {
  return page.evaluate(async () => {
    const request = <T>(r: IDBRequest<T>) =>
      new Promise<T>((resolve, reject) => {
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
    const text = (value: unknown): string => {
      if (value instanceof ArrayBuffer) return text(new Uint8Array(value));
      if (ArrayBuffer.isView(value))
        return Array.from(
          new Uint8Array(value.buffer, value.byteOffset, value.byteLength),
          (byte) => String.fromCharCode(byte),
        ).join('');
      if (typeof value === 'object' && value !== null)
        return Object.values(value).map(text).join('\n');
      return String(value);
    };
    const parts: string[] = [];
    for (const { name } of await indexedDB.databases()) {
      if (!name) continue;
      const database = await request(indexedDB.open(name));
      for (const store of Array.from(database.objectStoreNames)) {
        const values = await request(database.transaction(store).objectStore(store).getAll());
        parts.push(...values.map(text));
      }
      database.close();
    }
    return parts.join('\n');
  });
}

/** The title the backend holds for a snippet, read with its owner's token. */
async function backendTitle(seeded: SeededUser, id: string): Promise<string | null> {
  const response = await fetch(`${baseUrl}/rest/v1/snippets?id=eq.${encodeURIComponent(id)}`, {
    headers: {
      apikey: DEFAULT_ANON_KEY,
      Authorization: `Bearer ${seeded.session.access_token}`,
    },
  });
  const rows = (await response.json()) as { title: string }[];
  return rows[0]?.title ?? null;
}

const storedSession = (page: Page) =>
  page.evaluate(() => localStorage.getItem('tavrin_auth_token'));

describe('sign-out', () => {
  const suite = browserForSuite();
  beforeAll(async () => {
    await standIn.reset();
  });

  it.each([
    { backend: 'cannot be reached', offline: true, answer: null },
    { backend: 'answers 500 with an HTML page', offline: false, answer: '<html>Oops</html>' },
  ])(
    'signs this device out when the backend $backend; the next visit is signed out',
    async ({ offline, answer }) => {
      const seeded = await standIn.seed({
        email: address('leaving'),
        password: PASSWORD,
        rows: { snippets: [snippetRow(`leaving-s-${counter}`, 'Leaving notes')] },
      });
      const { context, page } = await openPage(suite.browser);
      page.setDefaultTimeout(60_000);
      await signInByStorage(page, baseUrl, seeded);
      await page.goto(`${baseUrl}/app`);
      await page.getByText('Leaving notes').first().waitFor();

      if (offline) await context.setOffline(true);
      if (answer !== null)
        await page.route('**/auth/v1/logout**', (route) =>
          route.fulfill({ status: 500, contentType: 'text/html', body: answer }),
        );
      await signOutInPage(page);
      await page.waitForURL(`${baseUrl}/auth`);
      await seeNotice(page, 'Signed Out', "You've been successfully signed out.");
      expect(await storedSession(page)).toBeNull();

      await context.setOffline(false);
      await page.unrouteAll();
      await page.goto(`${baseUrl}/app`);
      await page.waitForURL(`${baseUrl}/auth`);
      expect(await storedSession(page)).toBeNull();
    },
  );

  it('leaves nothing of the first person for the next one on the same browser', async () => {
    const mark = `${Date.now()}`;
    const secrets = [`Alpha title ${mark}`, `alpha_code_${mark}`, `alpha question ${mark}`];
    const first = await standIn.seed({
      email: address('first'),
      password: PASSWORD,
      rows: {
        snippets: [snippetRow(`alpha-s-${mark}`, secrets[0]!)],
        fragments: [
          fragmentRow(`alpha-f-${mark}`, `alpha-s-${mark}`, 'main.py', 0, {
            content: `print("${secrets[1]}")`,
          }),
        ],
      },
    });
    const secondEmail = address('second');
    await standIn.seed({ email: secondEmail, password: PASSWORD });
    const { page } = await openPage(suite.browser, { viewport: { width: 1400, height: 900 } });
    page.setDefaultTimeout(60_000);
    await signInByStorage(page, baseUrl, first);
    await page.evaluate(
      (id) => localStorage.setItem('selectedSnippetId', JSON.stringify(id)),
      `alpha-s-${mark}`,
    );
    await page.goto(`${baseUrl}/app`);
    await page.getByLabel('Snippet title').waitFor();

    const chat = page.getByTestId('ai-chat');
    await page.getByTestId('ai-chat-button').click();
    await chat.getByPlaceholder('Send a message...').fill(`Explain ${secrets[2]}`);
    await chat.getByPlaceholder('Send a message...').press('Enter');
    await chat.getByTestId('chat-answer').first().waitFor();
    await expect.poll(() => chat.locator('[data-streaming]').count(), { timeout: 30_000 }).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem('ai-chat-messages'))).toContain(
      secrets[2],
    );

    const before = await storedPages(page);
    expect(before).toContain(secrets[1]);
    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);
    const after = await storedPages(page);
    for (const secret of secrets.slice(0, 2)) expect(after).not.toContain(secret);

    await page.getByLabel('Email', { exact: true }).fill(secondEmail);
    await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page.waitForURL(`${baseUrl}/app`);
    await page.getByText('No snippets yet. Create your first one!').waitFor();
    await chat.getByText('How can I help you today?').waitFor();
    await page.screenshot({ path: 'test-artifacts/sign-out-second-person.png' });

    const html = await page.content();
    const stored = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    for (const secret of [...secrets, `alpha-s-${mark}`, first.user.id]) {
      expect(html).not.toContain(secret);
      expect(stored).not.toContain(secret);
    }
  });

  it("syncs the next person's library into the emptied database, and uploads their edits", async () => {
    const mark = `${Date.now()}`;
    const first = await standIn.seed({
      email: address('before'),
      password: PASSWORD,
      rows: { snippets: [snippetRow(`before-s-${mark}`, `Before ${mark}`)] },
    });
    const secondEmail = address('after');
    const second = await standIn.seed({
      email: secondEmail,
      password: PASSWORD,
      rows: {
        snippets: [snippetRow(`after-s-${mark}`, `After ${mark}`)],
        fragments: [fragmentRow(`after-f-${mark}`, `after-s-${mark}`, 'main.py', 0)],
      },
    });
    const { page } = await openPage(suite.browser);
    page.setDefaultTimeout(60_000);
    await signInByStorage(page, baseUrl, first);
    await page.goto(`${baseUrl}/app`);
    await page.getByText(`Before ${mark}`).first().waitFor();
    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);

    await page.getByLabel('Email', { exact: true }).fill(secondEmail);
    await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign In', exact: true }).click();
    await page.waitForURL(`${baseUrl}/app`);
    await page.getByText(`After ${mark}`).first().waitFor();
    expect(await pageSql(page, 'SELECT id FROM fragments')).toEqual([{ id: `after-f-${mark}` }]);
    expect(await pageSql(page, 'SELECT id FROM snippets')).toEqual([{ id: `after-s-${mark}` }]);

    await pageExecute(page, 'UPDATE snippets SET title = ? WHERE id = ?', [
      `Renamed ${mark}`,
      `after-s-${mark}`,
    ]);
    await eventually(
      () => backendTitle(second, `after-s-${mark}`),
      (title) => title === `Renamed ${mark}`,
      60_000,
    );
    await page.getByText(`Renamed ${mark}`).first().waitFor();
  });
});
