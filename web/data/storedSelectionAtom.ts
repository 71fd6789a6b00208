import { atomWithStorage } from 'jotai/utils';

type Selection = string | null;

interface SelectionStorage {
  getItem(key: string, initialValue: Selection): Selection;
  setItem(key: string, value: Selection): void;
  removeItem(key: string): void;
  subscribe(
    key: string,
    callback: (value: Selection) => void,
    initialValue: Selection,
  ): (() => void) | undefined;
}

function pageStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    // Storage switched off or refused (private modes, sandboxed frames): stay in memory.
    return null;
  }
}

/** Stored text back to an id: only a JSON string or null is a selection; anything else is none. */
function parseSelection(text: string | null): string | null {
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/**
 * JSON in local storage that never throws: unreadable or corrupt text reads as no selection, a
 * refused write keeps the value in memory, and writes by other pages of the same storage are
 * followed.
 */
const selectionStorage: SelectionStorage = {
  getItem(key) {
    try {
      return parseSelection(pageStorage()?.getItem(key) ?? null);
    } catch {
      return null;
    }
  },
  setItem(key, value) {
    try {
      pageStorage()?.setItem(key, JSON.stringify(value));
    } catch {
      // Quota or access refused: the atom still holds the value for this page.
    }
  },
  removeItem(key) {
    try {
      pageStorage()?.removeItem(key);
    } catch {
      // As above.
    }
  },
  subscribe(key, callback) {
    if (typeof window === 'undefined') return undefined;
    const onStorage = (event: StorageEvent) => {
      const storage = pageStorage();
      if (!storage || event.storageArea !== storage) return;
      // A null key means the other page cleared the whole storage.
      if (event.key === key || event.key === null)
        callback(parseSelection(event.key ? event.newValue : null));
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  },
};

/** An id (or null) kept in local storage under `key`, read when first used by a mounted component. */
export function storedSelectionAtom(key: string) {
  return atomWithStorage<string | null>(key, null, selectionStorage);
}
