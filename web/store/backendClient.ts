import { createClient } from '@supabase/supabase-js';
import { backendConfig } from './buildSettings';

export const AUTH_STORAGE_KEY = 'tavrin_auth_token';

/** The one backend client of the page: sign-in, tables, remote procedures and functions. */
export const backendClient = createClient(
  backendConfig.supabaseUrl,
  backendConfig.supabaseAnonKey,
  {
    auth: {
      flowType: 'pkce',
      persistSession: true,
      storageKey: AUTH_STORAGE_KEY,
      autoRefreshToken: true,
      detectSessionInUrl: true,
    },
  },
);

export type BackendClient = typeof backendClient;
