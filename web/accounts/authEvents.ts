import type { AuthChangeEvent } from '@supabase/supabase-js';
import type { AuthSession, AuthUser } from './authContext';

/** How long after the confirmation a sign-in still counts as the first one after it. */
export const FRESH_CONFIRMATION_WINDOW_MS = 15_000;

/** A sign-in right after the address was confirmed through the mail link. */
export function isFreshConfirmation(
  event: AuthChangeEvent,
  session: AuthSession | null,
  now: number,
): boolean {
  const user = session?.user;
  if (event !== 'SIGNED_IN' || !user?.email_confirmed_at || !user.last_sign_in_at) return false;
  const confirmedAt = Date.parse(user.email_confirmed_at);
  return Number.isFinite(confirmedAt) && confirmedAt >= now - FRESH_CONFIRMATION_WINDOW_MS;
}

/** A user update that brought the first confirmation of the address. */
export function isConfirmationByUpdate(
  event: AuthChangeEvent,
  session: AuthSession | null,
  previous: AuthUser | null,
): boolean {
  return (
    event === 'USER_UPDATED' && !!session?.user?.email_confirmed_at && !previous?.email_confirmed_at
  );
}
