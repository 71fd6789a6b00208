import type { AuthContextValue } from './authContext';

declare global {
  var __TAVRIN_AUTH_TEST_HOOKS__: Pick<AuthContextValue, 'signOut'> | undefined;
}

/** End-to-end test builds (VITE_E2E_HOOKS=true) let the test driver call the account operations. */
export function exposeAuthTestHooks(operations: Pick<AuthContextValue, 'signOut'>): void {
  if (import.meta.env.VITE_E2E_HOOKS === 'true') globalThis.__TAVRIN_AUTH_TEST_HOOKS__ = operations;
}
