import type { AuthBackend } from './authSettings';

const warnFailure = (error: unknown) =>
  console.warn('Backend sign-out failed, signing out this device only:', error);

/**
 * Ends the session everywhere when the backend answers, else on this device only: the client's
 * local scope drops the stored session before it asks the backend, so an unreachable or broken
 * backend cannot keep this device signed in. `logFailure` logs the backend's refusal.
 */
export async function endSession(
  auth: Pick<AuthBackend, 'signOut'>,
  logFailure: (error: unknown) => void = warnFailure,
): Promise<void> {
  try {
    const { error } = await auth.signOut();
    if (!error) return;
    logFailure(error);
  } catch (error) {
    logFailure(error);
  }
  try {
    await auth.signOut({ scope: 'local' });
  } catch (error) {
    // The stored session still goes with the rest of the account's browser storage.
    console.warn('Local sign-out failed:', error);
  }
}
