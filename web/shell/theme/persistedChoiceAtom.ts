import { atomWithStorage } from 'jotai/utils';

// Local storage may be missing or refuse access (private modes, full quota, blocked storage);
// the atom then keeps working in memory only.
function localStorageOrNull(): Storage | null {
  try {
    return window.localStorage ?? null;
  } catch {
    return null;
  }
}

function readJson(key: string): unknown {
  try {
    const text = localStorageOrNull()?.getItem(key);
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    localStorageOrNull()?.setItem(key, JSON.stringify(value));
  } catch {
    // memory only
  }
}

function removeKey(key: string): void {
  try {
    localStorageOrNull()?.removeItem(key);
  } catch {
    // memory only
  }
}

/**
 * A preference kept as JSON text under `key` in local storage, read when a mounted component
 * first uses it and followed when another page of the same storage writes it. Text that does
 * not parse, or a value outside `choices`, reads as the default.
 */
export function persistedChoiceAtom<Choice extends string>(
  key: string,
  choices: readonly Choice[],
  defaultChoice: Choice,
) {
  const toChoice = (value: unknown, fallback: Choice): Choice =>
    typeof value === 'string' && (choices as readonly string[]).includes(value)
      ? (value as Choice)
      : fallback;

  const parseText = (text: string | null, fallback: Choice): Choice => {
    if (text == null) return fallback;
    try {
      return toChoice(JSON.parse(text), fallback);
    } catch {
      return fallback;
    }
  };

  return atomWithStorage<Choice>(key, defaultChoice, {
    getItem: (itemKey, fallback) => toChoice(readJson(itemKey), fallback),
    setItem: (itemKey, value) => writeJson(itemKey, value),
    removeItem: (itemKey) => removeKey(itemKey),
    subscribe: (itemKey, callback, fallback) => {
      const storage = localStorageOrNull();
      if (!storage || typeof window.addEventListener !== 'function') return undefined;
      const onStorage = (event: StorageEvent) => {
        if (event.storageArea !== storage) return;
        // A cleared storage (key null) returns the preference to its default.
        if (event.key === itemKey) callback(parseText(event.newValue, fallback));
        else if (event.key === null) callback(fallback);
      };
      window.addEventListener('storage', onStorage);
      return () => window.removeEventListener('storage', onStorage);
    },
  });
}
