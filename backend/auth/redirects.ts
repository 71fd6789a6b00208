import { isPageOrigin } from '../http/cors';

export interface RedirectPolicy {
  /** Where mails and sign-ins lead when no acceptable address was given. */
  siteUrl: () => string;
  /** Further origins (scheme, host and port) that may be redirected to. */
  extraOrigins: readonly string[];
}

function originOf(url: URL): string {
  // Custom schemes such as tavrin:// have an opaque origin; compare scheme and host instead.
  return url.origin !== 'null' ? url.origin : `${url.protocol}//${url.host}`;
}

/**
 * Accepts a redirect only to the page's own origins, the desktop scheme and the configured extras, as
 * the hosted service checks its allow list; anything else falls back to the site address.
 */
export function acceptedRedirect(
  policy: RedirectPolicy,
  requested: string | null | undefined,
): string {
  const site = policy.siteUrl();
  if (!requested) return site;
  let url: URL;
  try {
    url = new URL(requested);
  } catch {
    return site;
  }
  const origin = originOf(url);
  const allowed =
    isPageOrigin(origin) ||
    origin === new URL(site).origin ||
    url.protocol === 'tavrin:' ||
    policy.extraOrigins.includes(origin);
  return allowed ? url.toString() : site;
}

/** Adds query parameters to a redirect address, keeping its own query and fragment. */
export function withQuery(address: string, params: Record<string, string>): string {
  const url = new URL(address);
  for (const [key, value] of Object.entries(params)) url.searchParams.set(key, value);
  return url.toString();
}

/** Puts parameters in the fragment (the implicit flow's form). */
export function withFragment(address: string, params: Record<string, string>): string {
  const url = new URL(address);
  const fragment = new URLSearchParams(url.hash.replace(/^#/, ''));
  for (const [key, value] of Object.entries(params)) fragment.set(key, value);
  url.hash = fragment.toString();
  return url.toString();
}
