// Shared set-up of the AI function tests: a stand-in whose model answers at once, its logged
// errors, and a signed-in user with a backend client.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  backendClient,
  seedUser,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from './harness';

export interface FunctionsBackend {
  backend: TestBackend;
  ada: SeededUser;
  client: SupabaseClient;
  loggedErrors: string[];
}

export async function startFunctionsBackend(): Promise<FunctionsBackend> {
  const loggedErrors: string[] = [];
  const backend = await startTestBackend({
    chatPieceDelayMs: 0,
    logError: (message) => loggedErrors.push(message),
  });
  const ada = await seedUser(backend, { email: 'ada@example.com' });
  const client = backendClient(backend.url);
  await client.auth.setSession({
    access_token: ada.session.access_token,
    refresh_token: ada.session.refresh_token,
  });
  return { backend, ada, client, loggedErrors };
}
