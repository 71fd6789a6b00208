import type { Page } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { beforeAll, describe, expect, inject, it } from 'vitest';
import { openPage } from './support/browser';
import { animationsDone } from './support/settled';
import { StandIn } from './support/standIn';
import { browserForSuite } from './support/suiteBrowser';

const baseUrl = inject('baseUrl');
const standIn = new StandIn(baseUrl);
const SHOTS = 'test-artifacts/auth';

async function shoot(page: Page, name: string) {
  await animationsDone(page);
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

describe('auth page in each of its modes', { timeout: 240_000 }, () => {
  const suite = browserForSuite();
  beforeAll(async () => {
    mkdirSync(SHOTS, { recursive: true });
    await standIn.reset();
  });

  it.each([1280, 600])('shows every mode at %i px', async (width) => {
    const { context, page, consoleLines } = await openPage(suite.browser, {
      viewport: { width, height: 800 },
    });
    page.setDefaultTimeout(60_000);
    await page.goto(`${baseUrl}/auth`);
    await page.getByRole('heading', { name: 'Welcome back' }).waitFor();
    const panel = page.getByText('Google AI Engineer');
    expect(await panel.isVisible()).toBe(width >= 1024);
    await shoot(page, `login-${width}`);

    await page.getByRole('button', { name: 'Create one' }).click();
    await page.getByRole('heading', { name: 'Create an account' }).waitFor();
    await shoot(page, `register-${width}`);

    await page.goto(`${baseUrl}/auth?mode=register`);
    await page.getByLabel('First name', { exact: true }).fill('Ada');
    await page.getByLabel('Last name', { exact: true }).fill('Lovelace');
    await page.getByLabel('Email', { exact: true }).fill(`screens-${width}@example.com`);
    await page.getByLabel('Password', { exact: true }).fill('correct horse');
    await page.getByRole('button', { name: 'Create Account' }).click();
    await page.getByRole('dialog', { name: 'Verify your email address' }).waitFor();
    await shoot(page, `verify-email-${width}`);
    await page.getByRole('button', { name: 'Got it' }).click();

    await page.goto(`${baseUrl}/auth`);
    await page.getByLabel('Email', { exact: true }).fill('someone@example.com');
    await page.getByRole('button', { name: 'Forgot password?' }).click();
    const reset = page.getByRole('dialog', { name: 'Reset Password' });
    await reset.waitFor();
    expect(await reset.getByLabel('Email', { exact: true }).inputValue()).toBe(
      'someone@example.com',
    );
    await shoot(page, `reset-form-${width}`);
    await reset.getByRole('button', { name: 'Send Reset Link' }).click();
    await reset.getByText('Password reset instructions sent').waitFor();
    await shoot(page, `reset-sent-${width}`);

    await page.goto(`${baseUrl}/auth?mode=reset-password`);
    await page.getByText('Invalid or expired reset link.').waitFor();
    await shoot(page, `set-password-invalid-${width}`);

    await page.goto(`${baseUrl}/auth?error=access_denied`);
    await page
      .getByText('There was an error verifying your email. Please try again.', { exact: true })
      .waitFor();
    await shoot(page, `verification-error-${width}`);

    expect(consoleLines.filter((line) => line.type === 'pageerror')).toEqual([]);
    await context.close();
  });
});
