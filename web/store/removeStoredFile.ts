// The database file's storage: an IndexedDB database named after the file, holding its blocks
// and its metadata (and those of its journal) in two object stores.
const STORES = ['blocks', 'metadata'];

const settled = <T>(request: IDBRequest<T>) =>
  new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });

/** The lock the storage takes around each transaction on the file `name`, across tabs. */
export const storedFileLock = (name: string) => `lock##IDB(${name}):/${name}##access`;

/**
 * Empties the stored database file `name` in one IndexedDB transaction, so either all of it goes
 * or none. The file must be closed here; another tab's connection to it is waited for while it is
 * inside a transaction, and finds the file gone at its next one (rather than writing its pages
 * back). A file never stored is left uncreated: an empty IndexedDB database of that name would
 * keep the storage from setting itself up.
 */
export async function removeStoredFile(name: string): Promise<void> {
  await navigator.locks.request(storedFileLock(name), () => emptyStorage(name));
}

async function emptyStorage(name: string): Promise<void> {
  const opening = indexedDB.open(name);
  opening.onupgradeneeded = () => opening.transaction?.abort();
  let database: IDBDatabase;
  try {
    database = await settled(opening);
  } catch (error) {
    if ((error as DOMException | null)?.name === 'AbortError') return;
    throw error;
  }
  try {
    const stores = STORES.filter((store) => database.objectStoreNames.contains(store));
    if (stores.length === 0) return;
    const transaction = database.transaction(stores, 'readwrite', { durability: 'strict' });
    const done = new Promise<void>((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () =>
        reject(transaction.error ?? new Error(`Could not remove the stored file ${name}`));
    });
    for (const store of stores) transaction.objectStore(store).clear();
    await done;
  } finally {
    database.close();
  }
}
