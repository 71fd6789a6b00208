import { QueryClientContext } from '@tanstack/react-query';
import { useCallback, useContext, useEffect, useState } from 'react';
import { useLocation } from 'react-router';
import { PowerSyncContext } from '@/store/powerSyncContext';
import { hashParams, isRecoveryLinkError, readAuthAddress } from './authAddress';
import { useAuthBackend } from './authBackendContext';
import { endSession } from './endSession';
import { forgetAccount } from './forgetAccount';

function emptyHash(): void {
  // The live address, not the router's copy: the backend client may have just removed the code.
  const { pathname, search } = window.location;
  window.history.replaceState(window.history.state, '', `${pathname}${search}`);
}

export interface PasswordRecovery {
  isPasswordRecovery: boolean;
  showResetPasswordModal: boolean;
  setShowResetPasswordModal: (show: boolean) => void;
  closePasswordRecoveryModal: (signOut?: boolean) => void;
}

/** Turns a password-recovery visit (the reset mail's link) into the set-new-password dialog. */
export function usePasswordRecovery(): PasswordRecovery {
  const auth = useAuthBackend();
  // The page's local database; absent only where a screen is shown without the store.
  const database = useContext(PowerSyncContext);
  const queryClient = useContext(QueryClientContext);
  const location = useLocation();
  const [atMount] = useState(() => {
    const address = readAuthAddress(location.search, location.hash);
    const recoveryLink = address.hashType === 'recovery';
    return {
      recoveryLink,
      linkError: isRecoveryLinkError(address),
      // A recovery visit holds the page from the first render, before the address is read again.
      startsOn: recoveryLink || isRecoveryLinkError(address) || address.mode === 'reset-password',
    };
  });
  const [isPasswordRecovery, setIsPasswordRecovery] = useState(atMount.startsOn);
  const [showResetPasswordModal, setShowResetPasswordModal] = useState(atMount.startsOn);
  const { recoveryLink, linkError } = atMount;

  useEffect(() => {
    const { data } = auth.onAuthStateChange((event) => {
      if (event !== 'PASSWORD_RECOVERY') return;
      setIsPasswordRecovery(true);
      setShowResetPasswordModal(true);
    });
    return () => data.subscription.unsubscribe();
  }, [auth]);

  useEffect(() => {
    if (!recoveryLink && !linkError) return;
    const fragment = hashParams(window.location.hash);
    const accessToken = fragment.get('access_token');
    const refreshToken = fragment.get('refresh_token');
    const type = fragment.get('type');
    let cancelled = false;
    // Both flags are already on for a recovery address (see the first render); what is left is
    // the session of a link that carries its tokens, and clearing them from the address.
    if (accessToken && type === 'recovery') {
      void (async () => {
        try {
          const { data } = await auth.getSession();
          if (!data.session && refreshToken) {
            await auth.setSession({ access_token: accessToken, refresh_token: refreshToken });
          }
        } catch (error) {
          console.error('Error restoring the recovery session:', error);
        }
        if (cancelled) return;
        setShowResetPasswordModal(true);
        emptyHash();
      })();
    } else if (type === 'recovery') {
      emptyHash();
    }
    return () => {
      cancelled = true;
    };
  }, [auth, recoveryLink, linkError]);

  const closePasswordRecoveryModal = useCallback(
    (signOut = false) => {
      setShowResetPasswordModal(false);
      if (!signOut) {
        setIsPasswordRecovery(false);
        return;
      }
      // The page stays a recovery visit until the session is gone, so it never opens the app.
      void (async () => {
        try {
          // A session ends only after the local copy of its library is gone, and the rest of
          // the account's browser storage goes with the session, as at sign-out.
          await database?.disconnectAndClear();
          await endSession(auth);
          forgetAccount(queryClient);
        } catch (error) {
          console.error('Error signing out after password recovery:', error);
        }
        setIsPasswordRecovery(false);
      })();
    },
    [auth, database, queryClient],
  );

  return {
    isPasswordRecovery,
    showResetPasswordModal,
    setShowResetPasswordModal,
    closePasswordRecoveryModal,
  };
}
