import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { relativeUpdateTime } from './relativeTime';

const NOW = new Date('2025-06-15T12:00:00.000Z');
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const ago = (ms: number) => new Date(NOW.getTime() - ms).toISOString();

describe('relative update time', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    [29 * SECOND, 'less than a minute ago'],
    [30 * SECOND, '1 minute ago'], // 0.5 minutes rounds to 1
    [89 * SECOND, '1 minute ago'],
    [90 * SECOND, '2 minutes ago'],
    [44 * MINUTE, '44 minutes ago'],
    [45 * MINUTE, 'about 1 hour ago'],
    [89 * MINUTE, 'about 1 hour ago'],
    [90 * MINUTE, 'about 2 hours ago'],
    [1439 * MINUTE, 'about 24 hours ago'],
    [1440 * MINUTE, '1 day ago'],
    [2519 * MINUTE, '1 day ago'],
    [2520 * MINUTE, '2 days ago'],
    [43199 * MINUTE, '30 days ago'],
    [43200 * MINUTE, 'about 1 month ago'],
    [86399 * MINUTE, 'about 2 months ago'],
    [86400 * MINUTE, '2 months ago'],
  ])('%d ms before now reads "%s"', (distance, expected) => {
    expect(relativeUpdateTime(ago(distance))).toBe(expected);
  });

  it.each([
    ['2024-06-15T12:00:00.000Z', 'about 1 year ago'],
    ['2024-03-15T12:00:00.000Z', 'over 1 year ago'],
    ['2023-08-15T12:00:00.000Z', 'almost 2 years ago'],
    ['2022-06-15T12:00:00.000Z', 'about 3 years ago'],
  ])('years: %s reads "%s"', (stored, expected) => {
    expect(relativeUpdateTime(stored)).toBe(expected);
  });

  it('puts "in" before a time in the future', () => {
    expect(relativeUpdateTime(new Date(NOW.getTime() + 3 * 1440 * MINUTE).toISOString())).toBe(
      'in 3 days',
    );
  });

  it.each([null, undefined, '', 'not a date', '2025-13-45T99:00:00Z'])(
    'shows nothing for %j',
    (stored) => {
      expect(relativeUpdateTime(stored)).toBeNull();
    },
  );
});
