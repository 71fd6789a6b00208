// Test-only: the stand-in's last mail to an address, and where one of its links leads.
import { expect } from 'vitest';
import type { TestBackend } from '../../testSupport/harness';

export interface Mail {
  to: string;
  subject: string;
  links: string[];
  kind: string;
}

export async function lastMailTo(backend: TestBackend, to: string): Promise<Mail> {
  const mails = await backend.controls.outbox(to);
  expect(mails.length).toBeGreaterThan(0);
  return mails.at(-1)!;
}

export async function follow(link: string): Promise<URL> {
  const response = await fetch(link, { redirect: 'manual' });
  expect([302, 303]).toContain(response.status);
  return new URL(response.headers.get('location')!);
}
