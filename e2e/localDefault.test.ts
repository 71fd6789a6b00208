// The application on its embedded default as a newcomer meets it: mail through the stand-in's
// mailbox page, and a build without a backend address served on any port.
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { signInByStorage } from './support/appPage';
import { StandIn, type SeededUser } from './support/standIn';
import { buildWebApp, freePort, startStandIn, stopStandIn } from './support/standInServer';
import { browserForSuite } from './support/suiteBrowser';

const ANON_KEY =
  'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJ0YXZyaW4tbG9jYWwiLCJyZWYiOiJsb2NhbCIsInJvbGUiOiJhbm9uIiwiaWF0IjoxNzY1ODQzMjAwLCJleHAiOjIwODEyMDMyMDB9.local-public-anon-key';

function authCall(baseUrl: string, path: string, body: unknown): Promise<Response> {
  return fetch(`${baseUrl}/auth/v1/${path}`, {
    method: 'POST',
    headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
}

const suite = browserForSuite();

describe('the mailbox page', () => {
  const baseUrl = inject('baseUrl');
  const standIn = new StandIn(baseUrl);

  it('shows the confirmation mail, newest first, and its link confirms the account', async () => {
    await standIn.reset();
    const email = 'newcomer@example.com';
    const password = 'a long passphrase';
    const signIn = () => authCall(baseUrl, 'token?grant_type=password', { email, password });
    await authCall(baseUrl, 'signup', { email: 'earlier@example.com', password });
    expect((await authCall(baseUrl, 'signup', { email, password })).status).toBe(200);
    expect((await signIn()).status).toBe(400);

    const page = await suite.browser.newPage();
    try {
      await page.goto(`${baseUrl}/mailbox`);
      await expect(page.title()).resolves.toBe('Mailbox · Tavrin AI');
      const mails = page.locator('article.mail');
      await expect(mails.count()).resolves.toBe(2);
      await expect(mails.first().innerText()).resolves.toContain(`To ${email}`);
      await expect(mails.nth(1).innerText()).resolves.toContain('To earlier@example.com');
      await page.screenshot({ path: 'test-artifacts/mailbox.png', fullPage: true });

      const link = mails.first().getByRole('link');
      expect(await link.getAttribute('href')).toMatch(/\/auth\/v1\/verify\?token=/);
      await link.click();
      await page.waitForURL((url) => url.pathname.startsWith('/auth'));
      expect(new URL(page.url()).origin).toBe(baseUrl);

      const session = await signIn();
      expect(session.status).toBe(200);
      const { user } = (await session.json()) as { user: { email: string } };
      expect(user.email).toBe(email);
    } finally {
      await page.close();
    }
  });
});

describe('a build that sets no backend address', () => {
  let standIn: Awaited<ReturnType<typeof startStandIn>>;
  let baseUrl: string;
  beforeAll(async () => {
    const outDir = 'build/e2e-web-own-origin';
    await buildWebApp(outDir, '', { VITE_BACKEND_URL: '' });
    const port = await freePort();
    baseUrl = `http://127.0.0.1:${port}`;
    standIn = await startStandIn(port, outDir);
  });
  afterAll(async () => {
    await stopStandIn(standIn);
  });

  it('talks to the stand-in on whatever port serves it', async () => {
    const now = new Date().toISOString();
    // Only this stand-in holds this snippet: the page can show it only by reaching this port.
    const seeded: SeededUser = await new StandIn(baseUrl).seed({
      email: 'ada@example.com',
      password: 'correct horse',
      rows: {
        snippets: [
          {
            id: 's-own-origin',
            title: 'Served on its own port',
            description: '',
            folder_id: null,
            tags: [],
            context: null,
            created_at: now,
            updated_at: now,
            status: 'active',
            is_favorite: 0,
            is_shared: 0,
          },
        ],
      },
    });
    const context = await suite.browser.newContext();
    const page = await context.newPage();
    const requests: string[] = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('websocket', (socket) => requests.push(socket.url()));
    try {
      await signInByStorage(page, baseUrl, seeded);
      await page.goto(`${baseUrl}/app`);
      await page
        .getByRole('button', { name: 'Served on its own port' })
        .waitFor({ timeout: 30_000 });
      await page.screenshot({ path: 'test-artifacts/own-origin.png' });
      const origins = new Set(
        requests.filter((url) => /^(http|ws)s?:/.test(url)).map((url) => new URL(url).host),
      );
      expect([...origins]).toEqual([new URL(baseUrl).host]);
    } finally {
      await context.close();
    }
  });
});
