import { AUTH_STORAGE_KEY } from '@/store/backendClient';

// The backend client keeps a pending sign-in's proof-key verifier (and its index of attempts)
// under keys of this form beside the session.
const isProofKey = (key: string) =>
  key.startsWith(`${AUTH_STORAGE_KEY}-`) && key.endsWith('-code-verifier');

/**
 * Notes the pending sign-ins' verifiers; the function returned puts back any that went. The
 * backend client drops the verifier after every exchange, also a refused one, so a stale or
 * bogus code arriving first would otherwise leave the real return nothing to prove itself with.
 */
export function keepPendingSignInProof(storage: Storage = window.localStorage): () => void {
  const kept = new Map<string, string>();
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    const value = key === null ? null : storage.getItem(key);
    if (key !== null && value !== null && isProofKey(key)) kept.set(key, value);
  }
  return () => {
    for (const [key, value] of kept) if (storage.getItem(key) === null) storage.setItem(key, value);
  };
}
