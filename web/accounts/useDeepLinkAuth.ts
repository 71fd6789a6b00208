import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { toast } from '@/kit/toastStore';
import { listenHost, type HostEvent } from '@/shell/bridge/hostEvents';
import { backendClient } from '@/store/backendClient';
import type { AuthBackend } from './authSettings';
import { keepPendingSignInProof } from './pendingSignInProof';

export const DEEP_LINK_EVENT = 'deep-link://new-url';

/**
 * Receives the desktop sign-in's return through the app's URL scheme and exchanges its code for a
 * session (the proof-key verifier of the attempt is in this page's storage). One URL at a time.
 */
export function useDeepLinkAuth(auth: AuthBackend = backendClient.auth): { isHandling: boolean } {
  const navigate = useNavigate();
  const inProgress = useRef(false);
  const [isHandling, setIsHandling] = useState(false);

  const handleDeepLink = useCallback(
    async (event: HostEvent<string[]>) => {
      if (inProgress.current) {
        console.log('Skipping deep link handling while already handling auth');
        return;
      }
      inProgress.current = true;
      setIsHandling(true);
      try {
        const first = Array.isArray(event.payload) ? event.payload[0] : undefined;
        const code = new URL(String(first)).searchParams.get('code');
        if (!code) {
          toast({
            title: 'No Auth Code',
            description: 'No authentication code found in deep link URL',
            variant: 'destructive',
          });
          return;
        }
        const restoreProof = keepPendingSignInProof();
        try {
          const { data, error } = await auth.exchangeCodeForSession(code);
          if (error) throw error;
          if (data.session) {
            console.log('Successfully authenticated, redirecting to app');
            navigate('/app');
          }
        } catch (error) {
          restoreProof();
          throw error;
        }
      } catch (error) {
        console.error('Failed to handle deep link', error);
        toast({
          title: 'Sign In Failed',
          description: `The sign-in could not be completed: ${error instanceof Error ? error.message : String(error)}`,
          variant: 'destructive',
        });
      } finally {
        inProgress.current = false;
        setIsHandling(false);
      }
    },
    [auth, navigate],
  );

  // The subscription is made once: the handler changes with every address (through `navigate`),
  // and subscribing again each time would leave moments in which a returning link is missed.
  const latestHandler = useRef(handleDeepLink);
  useEffect(() => {
    latestHandler.current = handleDeepLink;
  }, [handleDeepLink]);

  useEffect(() => {
    let unlisten: (() => Promise<void>) | null = null;
    let unmounted = false;
    listenHost<string[]>(DEEP_LINK_EVENT, (event) => void latestHandler.current(event)).then(
      (stop) => {
        if (unmounted) void stop().catch(() => {});
        else unlisten = stop;
      },
      // Outside the desktop shell there is no bridge to listen through; that is expected.
      (error: unknown) => console.warn('Failed to register deep-link listener', error),
    );
    return () => {
      unmounted = true;
      if (unlisten) void unlisten().catch(() => {});
    };
  }, []);

  return { isHandling };
}
