import { afterEach, describe, expect, it, vi } from 'vitest';
import { errorMessage } from './libraryMutation';
import { newId } from './newId';
import { nowIso } from './nowIso';
import { isDefaultSnippetTitle } from './snippetTitles';
import type { SnippetStatementRow } from './snippetTypes';
import { TAG_COLORS, randomTagColor } from './tagColors';
import { toSnippet } from './toSnippet';

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const row = (overrides: Partial<SnippetStatementRow>): SnippetStatementRow => ({
  id: 's',
  title: 't',
  description: null,
  folder_id: null,
  tags: '[]',
  fragments: '[]',
  context: null,
  created_at: null,
  updated_at: null,
  user_id: null,
  status: 'active',
  is_favorite: null,
  is_shared: null,
  ...overrides,
});

describe('toSnippet', () => {
  it.each([
    [1, true],
    [0, false],
    [null, false],
  ])('turns flag %j into %j', (flag, expected) => {
    const snippet = toSnippet(row({ is_favorite: flag, is_shared: flag }));
    expect([snippet.isFavorite, snippet.isShared]).toEqual([expected, expected]);
  });

  it.each([null, '', '{not json', '{"id":"x"}'])(
    'reads the computed column %j as an empty list',
    (text) => {
      const snippet = toSnippet(row({ tags: text, fragments: text }));
      expect([snippet.tags, snippet.fragments]).toEqual([[], []]);
    },
  );
});

describe('isDefaultSnippetTitle', () => {
  it.each([
    [undefined, true],
    [null, true],
    ['', true],
    ['  \t', true],
    ['New Snippet', true],
    ['Untitled Snippet', true],
    ['new snippet', false],
    [' New Snippet', false],
    ['Deploy script', false],
  ])('%j → %j', (title, expected) => {
    expect(isDefaultSnippetTitle(title)).toBe(expected);
  });
});

describe('randomTagColor', () => {
  it('lists the palette in its fixed order', () => {
    expect(TAG_COLORS.map((c) => `${c.name}:${c.value}`)).toEqual([
      'Blue:bg-blue-200',
      'Green:bg-green-200',
      'Purple:bg-violet-200',
      'Orange:bg-orange-200',
      'Pink:bg-pink-200',
      'Teal:bg-teal-200',
      'Grey:bg-slate-200',
    ]);
  });

  it.each([
    [0, 'bg-blue-200'],
    [1 / 7 - 1e-9, 'bg-blue-200'],
    [1 / 7, 'bg-green-200'],
    [3.5 / 7, 'bg-orange-200'],
    [0.999999, 'bg-slate-200'],
  ])('picks the class at floor(%d x 7)', (random, expected) => {
    vi.spyOn(Math, 'random').mockReturnValue(random);
    expect(randomTagColor()).toBe(expected);
  });
});

describe('ids, time and messages', () => {
  it('makes version-4 UUIDs in lower-case hex, all different across draws of random bytes', () => {
    const ids = Array.from({ length: 600 }, newId);
    for (const id of ids)
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it('writes UTC time with milliseconds and Z', () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(Date.UTC(2025, 0, 31, 9, 5, 7, 123)));
    expect(nowIso()).toBe('2025-01-31T09:05:07.123Z');
  });

  it.each([
    [new Error('boom'), undefined, 'boom'],
    [{ message: 'row-level security', code: '42501' }, undefined, 'row-level security'],
    ['plain text', undefined, 'plain text'],
    ['plain text', 'Unknown error', 'Unknown error'],
    [undefined, 'Unknown error', 'Unknown error'],
  ])('takes the message of %j', (error, fallback, expected) => {
    expect(errorMessage(error, fallback)).toBe(expected);
  });
});
