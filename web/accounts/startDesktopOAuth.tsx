import { dismissToast, toast } from '@/kit/toastStore';
import type { AnalyticsClient } from '@/shell/analytics/analyticsClient';
import { ANALYTICS_EVENTS } from '@/shell/analytics/analyticsEvents';
import { invokeHost } from '@/shell/bridge/hostBridge';
import { desktopOAuthRedirect, type AuthBackend, type AuthSettings } from './authSettings';
import { OAuthLinkCard } from './OAuthLinkCard';
import { capitalizeProvider, reportAuthFailure } from './reportAuthFailure';

export type OAuthProvider = 'google' | 'github';

/** The notice id of the link card while it may still be shown. */
export interface PendingLinkCard {
  current: string | null;
}

export interface DesktopOAuthDeps {
  auth: AuthBackend;
  analytics: AnalyticsClient | null;
  settings: AuthSettings;
  pendingLinkCard: PendingLinkCard;
}

export function dismissPendingLinkCard(pending: PendingLinkCard): void {
  if (pending.current === null) return;
  dismissToast(pending.current);
  pending.current = null;
}

/**
 * Starts a Google or GitHub sign-in in the system browser: asks the backend for the provider's
 * sign-in URL, shows it in a card to copy and opens it. The session comes back later through the
 * deep link.
 */
export async function startDesktopOAuth(
  provider: OAuthProvider,
  { auth, analytics, settings, pendingLinkCard }: DesktopOAuthDeps,
): Promise<void> {
  const label = `${capitalizeProvider(provider)} Sign In`;
  let url: string;
  try {
    console.log(`Starting desktop OAuth flow for ${provider}`);
    analytics?.capture(ANALYTICS_EVENTS.OAUTH_SIGN_IN_STARTED, { provider, platform: 'desktop' });
    dismissPendingLinkCard(pendingLinkCard);
    const { data, error } = await auth.signInWithOAuth({
      provider,
      options: {
        redirectTo: desktopOAuthRedirect(settings),
        skipBrowserRedirect: true,
        queryParams: { access_type: 'offline', prompt: 'consent' },
      },
    });
    if (error) throw error;
    if (!data?.url) throw new Error('Supabase did not return an OAuth URL');
    url = data.url;
    const card = toast({
      description: <OAuthLinkCard url={url} provider={capitalizeProvider(provider)} />,
      variant: 'default',
      duration: 5000,
      onOpenChange: (open) => {
        if (!open && pendingLinkCard.current === card.id) pendingLinkCard.current = null;
      },
    });
    pendingLinkCard.current = card.id;
  } catch (error) {
    reportAuthFailure(error, label);
    return;
  }
  if (settings.isDevelopment) return;
  try {
    await invokeHost('plugin:opener|open_url', { url });
  } catch (error) {
    console.error('Failed to open external browser:', error);
  }
}
