import { afterEach, describe, expect, it } from 'vitest';
import { ANON_KEY, startTestBackend, type TestBackend } from '../testSupport/harness';
import type { OutboxMessage } from './mailer';

describe('the mailbox page', () => {
  let backend: TestBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  const signUp = (email: string) =>
    fetch(`${backend!.url}/auth/v1/signup`, {
      method: 'POST',
      headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email, password: 'correct horse' }),
    });

  it('lists every mail newest first with its links clickable, outside test mode too', async () => {
    const told: OutboxMessage[] = [];
    backend = await startTestBackend({ testMode: false, onMail: (mail) => told.push(mail) });
    const empty = await fetch(`${backend.url}/mailbox`);
    expect(empty.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(await empty.text()).toContain('No mail yet.');

    await signUp('first@example.com');
    await signUp('<b>odd</b>"@example.com');
    await fetch(`${backend.url}/auth/v1/recover`, {
      method: 'POST',
      headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: 'first@example.com' }),
    });
    expect(told.map((mail) => [mail.to, mail.kind])).toEqual([
      ['first@example.com', 'confirmation'],
      ['<b>odd</b>"@example.com', 'confirmation'],
      ['first@example.com', 'recovery'],
    ]);

    const response = await fetch(`${backend.url}/mailbox/`);
    expect(response.headers.get('cache-control')).toBe('no-store');
    const html = await response.text();
    const subjects = [...html.matchAll(/<h2>([^<]*)<\/h2>/g)].map((match) => match[1]);
    expect(subjects).toEqual(['Reset your password', 'Confirm your signup', 'Confirm your signup']);
    // The address is text, never markup.
    expect(html).not.toContain('<b>odd</b>');
    expect(html).toContain('&lt;b&gt;odd&lt;/b&gt;&quot;@example.com');
    for (const mail of told) {
      const href = mail.links[0]!.replaceAll('&', '&amp;');
      expect(html).toContain(`<a href="${href}">${href}</a>`);
    }
    // The test controls stay closed.
    expect((await fetch(`${backend.url}/__test/outbox`)).status).toBe(404);
    expect((await fetch(`${backend.url}/mailbox`, { method: 'POST' })).status).toBe(405);
  });
});
