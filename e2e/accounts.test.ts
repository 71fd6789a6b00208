import type { Page } from 'playwright-core';
import { beforeEach, describe, expect, inject, it } from 'vitest';
import { SYNCED_TABLES } from '../web/store/appSchema';
import {
  approveOnProviderPage,
  latestMail,
  outbox,
  personContext,
  signOutInPage,
} from './support/accounts';
import { pageSql } from './support/appPage';
import { eventually, StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';
import { snippetRow as seedSnippetRow } from './support/workspaceSession';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const PASSWORD = 'correct horse';
const NOW = '2026-01-31T09:05:07.123Z';

let counter = 0;
function address(label: string): string {
  counter += 1;
  return `${label}-${counter}-${Date.now()}@example.com`;
}

const snippetRow = (id: string, title: string) =>
  seedSnippetRow(id, title, { created_at: NOW, updated_at: NOW });

async function localCount(page: Page, table = 'snippets'): Promise<number> {
  const [row] = await pageSql<{ n: number }>(page, `SELECT count(*) AS n FROM ${table}`);
  return row?.n ?? 0;
}

async function localTotal(page: Page): Promise<number> {
  let total = 0;
  for (const table of SYNCED_TABLES) total += await localCount(page, table);
  return total;
}

/** The titled notice with this title is on screen. */
async function seeNotice(page: Page, title: string, description?: string): Promise<void> {
  const toast = page.locator('ol > li').filter({ hasText: title });
  await toast.first().waitFor();
  if (description) await toast.getByText(description, { exact: true }).first().waitFor();
}

async function fillSignIn(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Sign In', exact: true }).click();
}

async function fillRegister(
  page: Page,
  fields: { first: string; last: string; email: string; password: string },
): Promise<void> {
  await page.getByLabel('First name', { exact: true }).fill(fields.first);
  await page.getByLabel('Last name', { exact: true }).fill(fields.last);
  await page.getByLabel('Email', { exact: true }).fill(fields.email);
  await page.getByLabel('Password', { exact: true }).fill(fields.password);
  await page.getByRole('button', { name: 'Create Account' }).click();
}

describe('accounts in the browser', { timeout: 240_000 }, () => {
  const suite = browserForSuite();

  async function newPage(): Promise<Page> {
    const context = await personContext(suite.browser);
    const page = await context.newPage();
    // The machine is shared; pages may take a while to open their database.
    page.setDefaultTimeout(60_000);
    page.on('pageerror', (error) => {
      throw error;
    });
    return page;
  }

  // Each case (and a retried one) starts from an empty backend, so rows, mails and analytics an
  // earlier attempt left never answer for it.
  beforeEach(async () => {
    await standIn.reset();
  });

  it('registers, confirms through the mail and opens the workspace with the synced library', async () => {
    const page = await newPage();
    const email = address('new');
    await page.goto(`${baseUrl}/auth?mode=register`);
    await fillRegister(page, { first: 'Ada', last: 'Lovelace', email, password: PASSWORD });
    const dialog = page.getByRole('dialog', { name: 'Verify your email address' });
    await dialog.getByText(email).waitFor();
    await dialog.getByRole('button', { name: 'Got it' }).click();

    const mail = await latestMail(baseUrl, email, 'confirmation');
    await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      (list) =>
        list.some(
          (e) =>
            e.event === 'user_signed_up' &&
            e.properties?.email === email &&
            e.properties?.first_name === 'Ada' &&
            e.properties?.last_name === 'Lovelace',
        ),
    );
    // The library already holds a snippet on the backend, as it would after another device.
    await standIn.seed({
      email,
      password: PASSWORD,
      confirmed: false,
      rows: { snippets: [snippetRow('s-new-1', 'Hello from the backend')] },
    });
    await page.goto(mail.links[0]!);
    await seeNotice(page, 'Email Verified!');
    await page.waitForURL(`${baseUrl}/app`);
    await eventually(
      () => localCount(page),
      (n) => n === 1,
    );

    // The link works once; a second visit is a verification error, not a dead reset link.
    const other = await newPage();
    await other.goto(mail.links[0]!);
    await seeNotice(other, 'Verification Error', 'Email link is invalid or has expired');
    expect(other.url()).toContain('/auth?');
    expect(await other.getByRole('dialog').count()).toBe(0);
    expect(await other.getByRole('heading', { name: 'Welcome back' }).isVisible()).toBe(true);
  });

  it('refuses bad registrations with their notices and sends nothing for them', async () => {
    const taken = address('taken');
    await standIn.seed({ email: taken, password: PASSWORD });
    const page = await newPage();
    await page.goto(`${baseUrl}/auth?mode=register`);

    await fillRegister(page, {
      first: '   ',
      last: 'Doe',
      email: address('blank'),
      password: PASSWORD,
    });
    await seeNotice(page, 'Registration Failed', 'First name and last name are required');

    await fillRegister(page, { first: 'Jo', last: 'Doe', email: address('weak'), password: 'abc' });
    await seeNotice(page, 'Registration Failed', 'Password should be at least 6 characters.');

    // The browser lets "jo@example" through; the backend does not.
    await fillRegister(page, { first: 'Jo', last: 'Doe', email: 'jo@example', password: PASSWORD });
    await seeNotice(
      page,
      'Registration Failed',
      'Unable to validate email address: invalid format',
    );

    // A taken address looks like a fresh sign-up: the user is told to check the mail.
    await fillRegister(page, { first: 'Jo', last: 'Doe', email: taken, password: PASSWORD });
    await page.getByRole('dialog', { name: 'Verify your email address' }).waitFor();
    expect(await outbox(baseUrl, taken)).toEqual([]);
    // The form kept what was typed.
    expect(await page.getByLabel('First name', { exact: true }).inputValue()).toBe('Jo');
    expect(await localTotal(page)).toBe(0);
  });

  it('signs in with a password, refuses a wrong one, and signs out to an empty local database', async () => {
    const email = address('member');
    const unconfirmed = address('unconfirmed');
    const seeded = await standIn.seed({
      email,
      password: PASSWORD,
      first_name: 'Grace',
      last_name: 'Hopper',
      rows: {
        snippets: [snippetRow('s-1', 'One'), snippetRow('s-2', 'Two')],
        tags: [{ id: 't-1', name: 'shell', color: 'bg-blue-200' }],
      },
    });
    await standIn.seed({ email: unconfirmed, password: PASSWORD, confirmed: false });
    const page = await newPage();
    await page.goto(`${baseUrl}/auth`);

    await fillSignIn(page, email, 'wrong password');
    await seeNotice(page, 'Sign In Failed', 'Invalid login credentials');
    expect(page.url()).toBe(`${baseUrl}/auth`);

    await fillSignIn(page, unconfirmed, PASSWORD);
    const verify = page.getByRole('dialog', { name: 'Verify your email address' });
    await verify.getByText(unconfirmed).waitFor();
    await verify.getByRole('button', { name: 'Got it' }).click();

    await fillSignIn(page, email, PASSWORD);
    await page.waitForURL(`${baseUrl}/app`);
    await eventually(
      async () => [await localCount(page, 'snippets'), await localCount(page, 'tags')],
      ([snippets, tags]) => snippets === 2 && tags === 1,
    );
    expect(await localTotal(page)).toBeGreaterThanOrEqual(3);

    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);
    await seeNotice(page, 'Signed Out', "You've been successfully signed out.");
    expect(await localTotal(page)).toBe(0);
    const [queued] = await pageSql<{ n: number }>(page, 'SELECT count(*) AS n FROM ps_crud');
    expect(queued?.n).toBe(0);
    // A reload stays signed out.
    await page.goto(`${baseUrl}/app`);
    await page.waitForURL(`${baseUrl}/auth`);

    const events = await eventually(
      () =>
        standIn.analytics<{
          event: string;
          distinct_id?: string;
          properties?: Record<string, unknown>;
        }>(),
      (list) =>
        list.some((e) => e.event === 'user_signed_out' && e.distinct_id === seeded.user.id) &&
        list.some((e) => e.event === 'user_signed_in' && e.properties?.email === email),
    );
    // The sign-in is recorded under the identified user.
    const signedIn = events.find(
      (e) => e.event === 'user_signed_in' && e.properties?.email === email,
    );
    expect(signedIn?.distinct_id).toBe(seeded.user.id);
    expect(signedIn?.properties).toMatchObject({ method: 'password' });
  });

  it.each([
    ['Gmail', 'google'],
    ['GitHub', 'github'],
  ])(
    'signs in with %s through the provider page and back to /auth, then /app',
    async (button, provider) => {
      const page = await newPage();
      const email = address(provider);
      await page.goto(`${baseUrl}/auth`);
      await page.getByRole('button', { name: button }).click();
      await approveOnProviderPage(page, email, 'Alan Mathison Turing');
      await page.waitForURL(`${baseUrl}/app`);
      const [user] = await pageSql<{ n: number }>(page, 'SELECT 1 AS n');
      expect(user?.n).toBe(1);
      const stored = await page.evaluate(() => localStorage.getItem('tavrin_auth_token'));
      expect(JSON.parse(stored!).user.email).toBe(email);

      const events = await eventually(
        () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
        (list) =>
          list.some(
            (e) => e.event === 'oauth_sign_in_started' && e.properties?.provider === provider,
          ),
      );
      expect(
        events.find(
          (e) => e.event === 'oauth_sign_in_started' && e.properties?.provider === provider,
        )?.properties,
      ).toMatchObject({ provider, platform: 'web' });
    },
  );

  it('resets a forgotten password through the mail and signs in with the new one', async () => {
    const email = address('forgetful');
    await standIn.seed({ email, password: PASSWORD });
    const page = await newPage();
    await page.goto(`${baseUrl}/auth`);
    await page.getByLabel('Email', { exact: true }).fill(email);
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    const reset = page.getByRole('dialog', { name: 'Reset Password' });
    await reset.getByRole('button', { name: 'Send Reset Link' }).click();
    await reset.getByText('Password reset instructions sent').waitFor();
    await reset.getByRole('button', { name: 'Close' }).first().click();

    const mail = await latestMail(baseUrl, email, 'recovery');
    await page.goto(mail.links[0]!);
    const dialog = page.getByRole('dialog', { name: 'Set New Password' });
    await dialog.getByText('Please enter your new password below.').waitFor();
    // A recovery visit stays on the page although a session is held.
    expect(page.url()).toMatch(new RegExp(`^${baseUrl}/auth`));
    expect(page.url()).not.toContain('#');

    await dialog.getByLabel('New Password', { exact: true }).fill('brand new one');
    await dialog.getByLabel('Confirm Password', { exact: true }).fill('brand new two');
    await dialog.getByRole('button', { name: 'Update Password' }).click();
    await seeNotice(page, "Passwords Don't Match", 'Please make sure both passwords match');

    await dialog.getByLabel('Confirm Password', { exact: true }).fill('brand new one');
    await dialog.getByRole('button', { name: 'Update Password' }).click();
    await seeNotice(page, 'Password Updated', 'Your password has been successfully updated');
    await dialog.getByText('Redirecting you to the app...').waitFor();
    await page.waitForURL(`${baseUrl}/app`);

    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);
    await fillSignIn(page, email, PASSWORD);
    await seeNotice(page, 'Sign In Failed', 'Invalid login credentials');
    await fillSignIn(page, email, 'brand new one');
    await page.waitForURL(`${baseUrl}/app`);
    await signOutInPage(page);
    await page.waitForURL(`${baseUrl}/auth`);

    // The link works once.
    await page.goto(mail.links[0]!);
    await page
      .getByRole('dialog', { name: 'Set New Password' })
      .getByText('This password reset link is invalid or has expired.')
      .waitFor();

    const events = await eventually(
      () => standIn.analytics<{ event: string; properties?: Record<string, unknown> }>(),
      // The request's event leaves with the page it was made on, so it may come in after the
      // completion's; both are waited for.
      (list) =>
        list.some((e) => e.event === 'password_reset_completed') &&
        list.some((e) => e.event === 'password_reset_requested'),
    );
    expect(events.find((e) => e.event === 'password_reset_requested')?.properties).toMatchObject({
      email,
    });
  });
});
