// Every setting of the web application, fixed when the page is built (VITE_* variables).
// The defaults point at the local stand-in backend, which serves the page too.

import { LOCAL_ANON_KEY } from './localAnonKey';

const env = import.meta.env;

function setting(value: string | undefined, fallback: string): string {
  const trimmed = value?.trim();
  return trimmed ? trimmed : fallback;
}

function withoutTrailingSlash(url: string): string {
  return url.replace(/\/+$/, '');
}

export const LOCAL_BACKEND_ORIGIN = 'http://127.0.0.1:54321';

/**
 * The one backend address: the one the build sets; else, for a built page loaded over http(s) —
 * which the stand-in serves, on whatever port it was started — the origin it was loaded from; else
 * (the desktop page at app://localhost, the development server) the stand-in's default address.
 */
export function resolveBackendOrigin(
  built: string | undefined,
  page: { protocol: string; origin: string } | undefined,
  developmentServer: boolean,
): string {
  const explicit = built?.trim();
  if (explicit) return withoutTrailingSlash(explicit);
  if (!developmentServer && page && (page.protocol === 'http:' || page.protocol === 'https:'))
    return page.origin;
  return LOCAL_BACKEND_ORIGIN;
}

const backendOrigin = resolveBackendOrigin(
  env.VITE_BACKEND_URL,
  typeof location === 'undefined' ? undefined : location,
  Boolean(env.DEV),
);

export const backendConfig = {
  supabaseUrl: withoutTrailingSlash(setting(env.VITE_SUPABASE_URL, backendOrigin)),
  supabaseAnonKey: setting(env.VITE_SUPABASE_ANON_KEY, LOCAL_ANON_KEY),
  powersyncUrl: withoutTrailingSlash(setting(env.VITE_POWERSYNC_URL, backendOrigin)),
} as const;

// The stand-in's analytics project: a public client key too (the page sends it with every event),
// in the service's own form: its four-character prefix and 43 letters and digits.
export const LOCAL_ANALYTICS_KEY = 'phc_tavrinLocalStandInAnalyticsKey0000000000000';

export const analyticsConfig = {
  projectKey: setting(env.VITE_ANALYTICS_KEY, LOCAL_ANALYTICS_KEY),
  apiHost: withoutTrailingSlash(setting(env.VITE_ANALYTICS_HOST, `${backendOrigin}/analytics`)),
} as const;

export const siteConfig = {
  // The hosted web application: base of the desktop sign-in redirect and the reset mail.
  webAppOrigin: withoutTrailingSlash(setting(env.VITE_WEB_APP_ORIGIN, backendOrigin)),
  // The product web site: public snippet links, legal pages, watermark and PDF line.
  siteOrigin: withoutTrailingSlash(setting(env.VITE_SITE_ORIGIN, backendOrigin)),
  siteName: setting(env.VITE_SITE_NAME, 'Tavrin AI'),
  emojiDataUrl: withoutTrailingSlash(
    setting(env.VITE_EMOJI_DATA_URL, `${backendOrigin}/emoji-data`),
  ),
  updateEndpoint: setting(env.VITE_UPDATE_ENDPOINT, `${backendOrigin}/updates/latest.json`),
  adConversionId: setting(env.VITE_AD_CONVERSION_ID, ''),
} as const;

export const isDevelopment: boolean =
  setting(env.VITE_DEVELOPMENT, env.DEV ? 'true' : 'false') === 'true';
