import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';
import {
  clearPendingEdits,
  hasPendingEdits,
  LARGE_NOTE_CHARS,
  notePendingEdit,
  replayPendingEdits,
} from './pendingEdits';

const USER = 'user-1';
const KEY = `tavrin-pending-edits:${USER}`;

describe('the journal of unsaved edits', () => {
  let db: TestDatabase;
  beforeEach(async () => {
    clearPendingEdits();
    localStorage.clear();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    db = await openTestDatabase();
    await db.database.execute(
      "INSERT INTO snippets (id, title, description, tags, status) VALUES ('s-1', 'Old', '', '[]', 'active')",
    );
    await db.database.execute(
      "INSERT INTO fragments (id, snippet_id, title, content, order_index) VALUES ('f-1', 's-1', 'Main', 'old', 0)",
    );
  });
  afterEach(async () => {
    vi.restoreAllMocks();
    await db.close();
  });

  const stored = async () =>
    db.database.get<Record<string, unknown>>(
      "SELECT s.title, s.description, s.tags, f.content FROM snippets s JOIN fragments f ON f.snippet_id = s.id WHERE s.id = 's-1'",
    );

  it('keeps a note until its write is stored, and a later note of the same field past it', () => {
    const first = notePendingEdit(USER, 'fragments', 'f-1', { content: 'ab' });
    const second = notePendingEdit(USER, 'fragments', 'f-1', { content: 'abc' });
    first();
    expect(JSON.parse(localStorage.getItem(KEY)!)).toMatchObject({
      'fragments:f-1:content': { value: 'abc' },
    });
    second();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect(hasPendingEdits(USER)).toBe(false);
  });

  const large = (letter: string) => letter.repeat(LARGE_NOTE_CHARS + 1);
  const journalValue = () =>
    (
      JSON.parse(localStorage.getItem(KEY) ?? '{}') as Record<
        string,
        { value: string; mark: number }
      >
    )['fragments:f-1:content'];

  it('holds a large note in memory and stores it when the page goes away or is hidden', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const first = notePendingEdit(USER, 'fragments', 'f-1', { content: large('a') });
    const second = notePendingEdit(USER, 'fragments', 'f-1', { content: large('b') });
    first();
    expect(setItem).not.toHaveBeenCalled();
    setItem.mockRestore();

    window.dispatchEvent(new Event('pagehide'));
    expect(journalValue()?.value).toBe(large('b'));
    // Another tab noted the same field meanwhile: this page's write being stored keeps that note.
    const journal = JSON.parse(localStorage.getItem(KEY)!) as Record<string, { mark: number }>;
    journal['fragments:f-1:content']!.mark += 1;
    localStorage.setItem(KEY, JSON.stringify(journal));
    second();
    expect(hasPendingEdits(USER)).toBe(true);

    localStorage.clear();
    const third = notePendingEdit(USER, 'fragments', 'f-1', { content: large('c') });
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    visibility.mockRestore();
    expect(journalValue()?.value).toBe(large('c'));
    third();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('drops a stored note once a later large write of the same field is stored', () => {
    const small = notePendingEdit(USER, 'fragments', 'f-1', { content: 'short' });
    const first = notePendingEdit(USER, 'fragments', 'f-1', { content: large('a') });
    window.dispatchEvent(new Event('pagehide'));
    const second = notePendingEdit(USER, 'fragments', 'f-1', { content: large('b') });
    small();
    expect(journalValue()?.value).toBe(large('a'));
    first();
    // The newest note is still in memory only; storage holds nothing out of date.
    expect(localStorage.getItem(KEY)).toBeNull();
    window.dispatchEvent(new Event('pagehide'));
    expect(journalValue()?.value).toBe(large('b'));
    second();
    expect(localStorage.getItem(KEY)).toBeNull();
  });

  it('writes what is left once at the next start, drops what has no row, and empties itself', async () => {
    notePendingEdit(USER, 'snippets', 's-1', { title: 'Typed', tags: '["t-1"]' });
    notePendingEdit(USER, 'fragments', 'f-1', { content: 'typed text' });
    notePendingEdit(USER, 'fragments', 'gone', { content: 'lost fragment' });
    notePendingEdit('someone-else', 'snippets', 's-1', { title: 'Not mine' });

    expect(await replayPendingEdits(db.database, USER)).toEqual(new Set(['s-1']));
    expect(await stored()).toEqual({
      title: 'Typed',
      description: '',
      tags: '["t-1"]',
      content: 'typed text',
    });
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining('no longer exists'), 'gone');
    expect(hasPendingEdits(USER)).toBe(false);
    expect(hasPendingEdits('someone-else')).toBe(true);
  });

  it.each([
    ['damaged text', '{"fragments:f-1:con'],
    ['not an object', '[1, 2]'],
  ])('drops a journal of %s with a warning and starts normally', async (_case, text) => {
    localStorage.setItem(KEY, text);
    expect(await replayPendingEdits(db.database, USER)).toEqual(new Set());
    expect(console.warn).toHaveBeenCalled();
    expect(localStorage.getItem(KEY)).toBeNull();
    expect((await stored()).title).toBe('Old');
  });

  it('never lets a stored entry choose the table or column it writes', async () => {
    localStorage.setItem(
      KEY,
      JSON.stringify({
        a: { table: 'snippets', id: 's-1', column: 'title = title; DROP TABLE x; --', value: 1 },
        b: { table: 'ps_crud', id: 's-1', column: 'data', value: 'x' },
        c: { table: 'snippets', id: 's-1', column: 'description', value: 'kept', mark: 1 },
      }),
    );
    await replayPendingEdits(db.database, USER);
    expect(await stored()).toMatchObject({ title: 'Old', description: 'kept' });
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining('damaged'),
      expect.anything(),
    );
    expect(hasPendingEdits(USER)).toBe(false);
  });

  it('goes on without a journal when the storage is full', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const stored = notePendingEdit(USER, 'fragments', 'f-1', { content: 'x' });
    expect(() => stored()).not.toThrow();
    expect(console.warn).toHaveBeenCalled();
  });

  it('sign-out removes every account’s journal, held or stored, and nothing else', () => {
    notePendingEdit(USER, 'fragments', 'f-1', { content: 'x' });
    notePendingEdit('user-2', 'fragments', 'f-1', { content: large('y') });
    localStorage.setItem('theme', '"dark"');
    clearPendingEdits();
    window.dispatchEvent(new Event('pagehide'));
    expect(Object.keys(localStorage)).toEqual(['theme']);
  });
});
