import { AUTH_STORAGE_KEY } from './backendClient';

/** Whether a session is stored on this device; when storage cannot be read, as if one were. */
export function hasStoredSession(storage: Pick<Storage, 'getItem'> = localStorage): boolean {
  try {
    return storage.getItem(AUTH_STORAGE_KEY) !== null;
  } catch {
    return true;
  }
}
