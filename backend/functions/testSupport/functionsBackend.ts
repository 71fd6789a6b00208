// Test-only: a stand-in whose chat answers at once, with Ada signed in through the real client and
// the errors the functions log kept.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  seedUser,
  signedInClient,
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
  return { backend, ada, client: await signedInClient(backend, ada), loggedErrors };
}
