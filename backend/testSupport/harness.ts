// Helpers for the backend's own tests: a backend on a free port and real clients pointed at it.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import {
  DEFAULT_ANON_KEY,
  startBackend,
  type BackendOptions,
  type RunningBackend,
} from '../server';
import { TestControls, type SeedRequest, type SeededUser } from './testControls';

export type { SeededUser } from './testControls';
export { eventually } from './eventually';

export const ANON_KEY = DEFAULT_ANON_KEY;

export interface TestBackend extends RunningBackend {
  controls: TestControls;
  /** A raw request with the API key set, for answers the client library would hide. */
  api(
    pathAndQuery: string,
    init?: RequestInit & { token?: string; noApiKey?: boolean },
  ): Promise<Response>;
}

export async function startTestBackend(options: BackendOptions = {}): Promise<TestBackend> {
  const backend = await startBackend({
    memory: true,
    testMode: true,
    logError: () => {},
    ...options,
  });
  return {
    ...backend,
    controls: new TestControls(backend.url),
    api(pathAndQuery, init = {}) {
      const headers = new Headers(init.headers);
      if (!init.noApiKey && !headers.has('apikey')) headers.set('apikey', ANON_KEY);
      if (init.token) headers.set('Authorization', `Bearer ${init.token}`);
      return fetch(`${backend.url}${pathAndQuery}`, { ...init, headers, redirect: 'manual' });
    },
  };
}

/** Browser-like storage in memory, so sessions and proof-key verifiers persist as in the page. */
export class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

/** The real backend client, configured as the web application configures it. */
export function backendClient(
  url: string,
  storage = new MemoryStorage(),
  fetchThrough?: typeof fetch,
): SupabaseClient {
  return createClient(url, ANON_KEY, {
    global: fetchThrough ? { fetch: fetchThrough } : {},
    auth: {
      storage,
      storageKey: 'tavrin_auth_token',
      flowType: 'pkce',
      persistSession: true,
      autoRefreshToken: false,
      detectSessionInUrl: false,
    },
    // Node has no WebSocket the realtime client accepts; the application never subscribes anyway.
    realtime: { transport: class {} as never },
  });
}

export function temporaryFolder(prefix: string): { path: string; remove(): void } {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  return { path: folder, remove: () => fs.rmSync(folder, { recursive: true, force: true }) };
}

export function seedUser(
  backend: TestBackend,
  body: Omit<SeedRequest, 'password'> & { password?: string },
): Promise<SeededUser> {
  return backend.controls.seed({ password: 'correct horse', ...body });
}

/** The real backend client, signed in as `seeded`. */
export async function signedInClient(
  backend: TestBackend,
  seeded: SeededUser,
): Promise<SupabaseClient> {
  const client = backendClient(backend.url);
  await client.auth.setSession({
    access_token: seeded.session.access_token,
    refresh_token: seeded.session.refresh_token,
  });
  return client;
}
