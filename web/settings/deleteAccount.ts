import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { endSession } from '@/accounts';
import { notify } from '@/kit/notify';
import type { BackendClient } from '@/store/backendClient';

export interface DeleteAccountDeps {
  backend: Pick<BackendClient, 'rpc' | 'functions' | 'auth'>;
  database: Pick<AbstractPowerSyncDatabase, 'disconnectAndClear'>;
  /** The signed-in user's id, or null. */
  userId: string | null;
  /** The session's access token, sent as the bearer of the sign-in account's deletion. */
  accessToken: string | null;
  closeConfirmation: () => void;
  navigate: (path: string) => void;
  /** Drops what the page keeps of the account beside the database, once its session has ended. */
  forgetAccount: () => void;
}

export const AUTH_ACCOUNT_WARNING =
  "Your data has been deleted, but we couldn't delete your authentication account. Please contact support.";

/**
 * Deletes the account in the order that keeps a refusal harmless: the backend's data first, then
 * the device's copy, then the sign-in account, then the session and what the browser keeps of the
 * account. Reports through notices.
 */
export async function deleteAccount(deps: DeleteAccountDeps): Promise<void> {
  const { backend } = deps;
  if (!deps.userId) {
    notify.error('No user logged in');
    return;
  }
  try {
    const { data, error } = await backend.rpc('delete_user_account');
    if (error) {
      console.error('Error calling delete RPC:', error);
      notify.error('Failed to delete account data. Please try again.');
      return;
    }
    const answer = data as { success?: boolean; message?: string } | null;
    if (answer && answer.success === false) {
      notify.error(answer.message || 'Failed to delete account data');
      return;
    }

    try {
      await deps.database.disconnectAndClear();
      console.log('Local data cleared');
    } catch (clearError) {
      console.error('Error clearing local data:', clearError);
    }

    const { error: authError } = await backend.functions.invoke('delete-auth-account', {
      headers: deps.accessToken ? { Authorization: `Bearer ${deps.accessToken}` } : {},
    });
    if (authError) {
      console.error('Error deleting auth account:', authError);
      notify.warning(AUTH_ACCOUNT_WARNING, { duration: 10_000 });
    } else {
      notify.success('Your account and all associated data have been permanently deleted.');
    }

    // A refused sign-out still ends the session on this device.
    await endSession(backend.auth, (signOutError) =>
      console.error('Sign out error (expected if account was deleted):', signOutError),
    );
    deps.forgetAccount();

    deps.closeConfirmation();
    await new Promise((resolve) => setTimeout(resolve, 100));
    deps.navigate('/auth');
  } catch (error) {
    console.error('Error deleting account:', error);
    notify.error('An error occurred while deleting your account');
  }
}
