// A small journal of library writes not yet stored, kept in browser storage so that a reload or a
// closed window right after a keystroke loses nothing. Each write is noted synchronously when it
// starts and its note is removed when the database has it; what is left is written again once at
// the next start. The journal belongs to one account; sign-out drops it with `clearPendingEdits`.
//
// Storing a few hundred kilobytes takes tens of milliseconds, more than a keystroke may cost, so a
// large note (a long fragment) is held in memory while its write is in flight and goes to storage
// only when the page is hidden or goes away (`visibilitychange`, `pagehide`); small ones are
// stored at once.
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { nowIso } from './nowIso';

const KEY_PREFIX = 'tavrin-pending-edits:';

// Only these tables and columns are ever written back: the journal is read from storage, and
// what it says must not choose what a statement does.
export const JOURNALED_COLUMNS = {
  snippets: ['title', 'description', 'folder_id', 'tags', 'status', 'context'],
  fragments: ['title', 'content', 'language'],
} as const;

export type JournaledTable = keyof typeof JOURNALED_COLUMNS;
type StoredValue = string | number | null;

/** Characters above which a note waits in memory for the page to be hidden. */
export const LARGE_NOTE_CHARS = 16 * 1024;

interface JournalEntry {
  table: JournaledTable;
  id: string;
  column: string;
  value: StoredValue;
  /** Which note of this page wrote it; a later note of the same field replaces it. */
  mark: number;
}

type Journal = Record<string, JournalEntry>;

const keyOf = (userId: string) => `${KEY_PREFIX}${userId}`;
const entryKey = (table: string, id: string, column: string) => `${table}:${id}:${column}`;
const fieldOf = (userId: string, key: string) => `${userId}\n${key}`;
// Marks grow across page loads too, so a note left by an earlier page is never taken for a new one.
let lastMark = Date.now() * 1000;
// The mark of the entry this page last put in storage, per field of each account: once a write
// as new as that one is stored, the entry is out of date and goes.
const storedMarks = new Map<string, number>();
// Large notes not yet in storage, per account.
const held = new Map<string, Journal>();

function isEntry(value: unknown): value is JournalEntry {
  if (typeof value !== 'object' || value === null) return false;
  const entry = value as Record<string, unknown>;
  const columns = JOURNALED_COLUMNS[entry.table as JournaledTable] as readonly string[] | undefined;
  return (
    columns !== undefined &&
    typeof entry.id === 'string' &&
    typeof entry.column === 'string' &&
    columns.includes(entry.column) &&
    (entry.value === null || typeof entry.value === 'string' || typeof entry.value === 'number')
  );
}

/** The journal as stored; a damaged one is dropped with a warning. */
function readJournal(userId: string): Journal {
  let text: string | null;
  try {
    text = localStorage.getItem(keyOf(userId));
  } catch (error) {
    console.warn('Cannot read the journal of unsaved edits:', error);
    return {};
  }
  if (text === null) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error();
    const journal: Journal = {};
    for (const [key, entry] of Object.entries(parsed as Record<string, unknown>)) {
      if (isEntry(entry)) journal[key] = entry;
      else console.warn('Dropped a damaged entry of the journal of unsaved edits:', entry);
    }
    return journal;
  } catch {
    console.warn('Dropped a damaged journal of unsaved edits');
    localStorage.removeItem(keyOf(userId));
    return {};
  }
}

function writeJournal(userId: string, journal: Journal): void {
  try {
    if (Object.keys(journal).length === 0) localStorage.removeItem(keyOf(userId));
    else localStorage.setItem(keyOf(userId), JSON.stringify(journal));
  } catch (error) {
    // A full storage: the write itself still goes ahead.
    console.warn('Cannot keep the journal of unsaved edits:', error);
  }
}

/** Puts the large notes held in memory into storage; the page is being hidden or going away. */
function storeHeldNotes(): void {
  for (const [userId, notes] of held) {
    const journal = readJournal(userId);
    for (const [key, entry] of Object.entries(notes)) {
      journal[key] = entry;
      storedMarks.set(fieldOf(userId, key), entry.mark);
    }
    writeJournal(userId, journal);
  }
  held.clear();
}

let listening = false;
function storeHeldNotesWhenHidden(): void {
  if (listening) return;
  listening = true;
  window.addEventListener('pagehide', storeHeldNotes);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') storeHeldNotes();
  });
}

const isLarge = (value: StoredValue) =>
  typeof value === 'string' && value.length > LARGE_NOTE_CHARS;

/**
 * Notes a write of `values` (column to stored value) into the row `id` of `table`, synchronously.
 * Returns what to call once the database has it: it drops this note and the older ones of the same
 * fields this page stored; later notes stay.
 */
export function notePendingEdit(
  userId: string,
  table: JournaledTable,
  id: string,
  values: Readonly<Record<string, StoredValue>>,
): () => void {
  const mark = ++lastMark;
  const notes = held.get(userId) ?? {};
  const small: Journal = {};
  const keys = Object.entries(values).map(([column, value]) => {
    const key = entryKey(table, id, column);
    const entry = { table, id, column, value, mark };
    if (isLarge(value)) notes[key] = entry;
    else {
      delete notes[key];
      small[key] = entry;
    }
    return key;
  });
  if (Object.keys(notes).length > 0) {
    held.set(userId, notes);
    storeHeldNotesWhenHidden();
  } else held.delete(userId);
  if (Object.keys(small).length > 0) {
    const journal = readJournal(userId);
    for (const [key, entry] of Object.entries(small)) {
      journal[key] = entry;
      storedMarks.set(fieldOf(userId, key), mark);
    }
    writeJournal(userId, journal);
  }
  return () => {
    const notes = held.get(userId);
    const outdated: [key: string, mark: number][] = [];
    for (const key of keys) {
      // A later note of the field held since stays.
      if (notes?.[key]?.mark === mark) delete notes[key];
      const field = fieldOf(userId, key);
      const storedMark = storedMarks.get(field);
      if (storedMark !== undefined && storedMark <= mark) {
        storedMarks.delete(field);
        outdated.push([key, storedMark]);
      }
    }
    if (notes && Object.keys(notes).length === 0) held.delete(userId);
    if (outdated.length === 0) return;
    // Another tab may have noted the same field since: only this page's own entries go.
    const current = readJournal(userId);
    for (const [key, storedMark] of outdated)
      if (current[key]?.mark === storedMark) delete current[key];
    writeJournal(userId, current);
  };
}

/** Whether the account has notes left over from an earlier page. */
export function hasPendingEdits(userId: string): boolean {
  return Object.keys(readJournal(userId)).length > 0;
}

/**
 * Writes what the journal of `userId` still holds, once, then empties it. A note for a row that no
 * longer exists, or one the database refuses, is dropped with a warning. Resolves to the snippets
 * whose stored record changed.
 */
export async function replayPendingEdits(
  database: AbstractPowerSyncDatabase,
  userId: string,
): Promise<Set<string>> {
  const journal = Object.entries(readJournal(userId));
  const entries = journal.map(([, entry]) => entry);
  const snippets = new Set<string>();
  const rows = new Map<string, { table: JournaledTable; id: string; values: JournalEntry[] }>();
  for (const entry of entries) {
    const key = `${entry.table}:${entry.id}`;
    if (!rows.has(key)) rows.set(key, { table: entry.table, id: entry.id, values: [] });
    rows.get(key)!.values.push(entry);
  }
  for (const { table, id, values } of rows.values()) {
    try {
      const found = await database.getOptional<{ snippet_id: string }>(
        table === 'snippets'
          ? 'SELECT id AS snippet_id FROM snippets WHERE id = ?'
          : 'SELECT snippet_id FROM fragments WHERE id = ?',
        [id],
      );
      if (!found) {
        console.warn(`Dropped unsaved edits of a ${table} row that no longer exists:`, id);
        continue;
      }
      const assignments = values.map((entry) => `${entry.column} = ?`);
      const parameters: StoredValue[] = values.map((entry) => entry.value);
      if (table === 'snippets') {
        assignments.push('updated_at = ?');
        parameters.push(nowIso());
      }
      await database.execute(`UPDATE ${table} SET ${assignments.join(', ')} WHERE id = ?`, [
        ...parameters,
        id,
      ]);
      snippets.add(found.snippet_id);
    } catch (error) {
      console.warn(`Dropped unsaved edits the database refused (${table} ${id}):`, error);
    }
  }
  // Notes made meanwhile by this page stay.
  const left = readJournal(userId);
  for (const [key, entry] of journal) {
    if (left[key]?.mark === entry.mark && left[key]?.value === entry.value) delete left[key];
  }
  writeJournal(userId, left);
  return snippets;
}

/** Removes every account's journal (sign-out). */
export function clearPendingEdits(): void {
  held.clear();
  storedMarks.clear();
  try {
    for (const key of Object.keys(localStorage)) {
      if (key.startsWith(KEY_PREFIX)) localStorage.removeItem(key);
    }
  } catch (error) {
    console.warn('Cannot clear the journal of unsaved edits:', error);
  }
}
