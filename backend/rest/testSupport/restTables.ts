// Test-only: a fresh stand-in with Ada signed in through the real backend client.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  seedUser,
  signedInClient,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../../testSupport/harness';

export async function openRestTables(): Promise<{
  backend: TestBackend;
  ada: SeededUser;
  db: SupabaseClient;
}> {
  const backend = await startTestBackend();
  const ada = await seedUser(backend, { email: 'ada@example.com' });
  return { backend, ada, db: await signedInClient(backend, ada) };
}
