import type { SupabaseClient } from '@supabase/supabase-js';
import { isDesktopShell } from '@/shell/bridge/hostBridge';
import { isDevelopment, siteConfig } from '@/store/buildSettings';

/** The backend client's sign-in service, as the account screens use it. */
export type AuthBackend = SupabaseClient['auth'];

export interface AuthSettings {
  /** The hosted web application's origin: where a desktop sign-in and reset mail lead. */
  webAppOrigin: string;
  isDevelopment: boolean;
}

export const defaultAuthSettings: AuthSettings = {
  webAppOrigin: siteConfig.webAppOrigin,
  isDevelopment,
};

function pageOrigin(): string {
  return window.location.origin;
}

/** Where a browser sign-in with Google or GitHub comes back to. */
export function browserOAuthRedirect(): string {
  return `${pageOrigin()}/auth`;
}

/** The hand-back page a desktop sign-in in the system browser ends on. */
export function desktopOAuthRedirect(settings: AuthSettings): string {
  const origin = settings.isDevelopment ? pageOrigin() : settings.webAppOrigin;
  return `${origin}/auth-success`;
}

/** Where the reset mail's link leads: the hosted page for the desktop app, this page in a browser. */
export function passwordResetRedirect(settings: AuthSettings): string {
  const origin = isDesktopShell() && !settings.isDevelopment ? settings.webAppOrigin : pageOrigin();
  return `${origin}/auth#type=recovery`;
}
