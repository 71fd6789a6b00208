import { describe, expect, it } from 'vitest';
import { AUTH_STORAGE_KEY } from './backendClient';
import { hasStoredSession } from './storedSession';

describe('hasStoredSession', () => {
  it.each([
    ['a stored session', { [AUTH_STORAGE_KEY]: '{"access_token":"t"}' }, true],
    ['no stored session', { other: 'x' }, false],
  ])('answers %s', (_, stored: Record<string, string>, expected) => {
    expect(hasStoredSession({ getItem: (key) => stored[key] ?? null })).toBe(expected);
  });

  it('answers as if a session were stored when the storage cannot be read', () => {
    const refusing = {
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
    };
    expect(hasStoredSession(refusing)).toBe(true);
  });
});
