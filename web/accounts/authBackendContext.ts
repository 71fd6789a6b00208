import { createContext, useContext } from 'react';
import { backendClient } from '@/store/backendClient';
import type { AuthBackend } from './authSettings';

/** The sign-in service the account screens talk to: the page's backend client unless a test gives one. */
export const AuthBackendContext = createContext<AuthBackend | null>(null);

export function useAuthBackend(): AuthBackend {
  return useContext(AuthBackendContext) ?? backendClient.auth;
}
