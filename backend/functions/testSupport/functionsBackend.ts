// Test-only: a stand-in whose chat answers at once, with Ada signed in through the real client and
// the errors the functions log kept.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  backendClient,
  seedUser,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../../testSupport/harness';

export async function openFunctionsBackend(): Promise<{
  backend: TestBackend;
  ada: SeededUser;
  client: SupabaseClient;
  loggedErrors: string[];
}> {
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
