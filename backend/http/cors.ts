import type { IncomingMessage, ServerResponse } from 'node:http';

const ALLOWED_HEADERS = [
  'authorization',
  'apikey',
  'content-type',
  'x-client-info',
  'x-supabase-api-version',
  'prefer',
  'accept',
  'accept-profile',
  'content-profile',
  'range',
  'x-retry-count',
  'x-region',
  'x-user-agent',
].join(', ');

const EXPOSED_HEADERS = ['X-Supabase-Api-Version', 'Content-Range', 'ETag', 'x-relay-error'].join(
  ', ',
);
const ALLOWED_METHODS = 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS';

// The browser dev server and the built app on this machine, and the desktop app's private scheme.
const PAGE_ORIGIN = /^https?:\/\/(127\.0\.0\.1|localhost)(:\d{1,5})?$/;
const DESKTOP_ORIGINS = new Set(['app://localhost']);

export function isPageOrigin(origin: string): boolean {
  return PAGE_ORIGIN.test(origin) || DESKTOP_ORIGINS.has(origin);
}

/** Paths any origin may call without credentials, as the hosted services allow. */
function isOpenToAnyOrigin(path: string): boolean {
  return (
    path.startsWith('/sync/') ||
    path === '/write-checkpoint2.json' ||
    path.startsWith('/analytics/') ||
    path.startsWith('/emoji-data/')
  );
}

/** Sets the CORS headers of an answer; returns true when the request was a preflight and is answered. */
export function applyCors(req: IncomingMessage, res: ServerResponse, path: string): boolean {
  const origin = req.headers.origin;
  const open = isOpenToAnyOrigin(path);
  res.setHeader('Vary', 'Origin');
  if (origin && (isPageOrigin(origin) || open)) {
    res.setHeader('Access-Control-Allow-Origin', open && !isPageOrigin(origin) ? '*' : origin);
    res.setHeader('Access-Control-Expose-Headers', EXPOSED_HEADERS);
  }
  const isPreflight =
    req.method === 'OPTIONS' && req.headers['access-control-request-method'] !== undefined;
  if (!isPreflight) return false;
  if (origin && (isPageOrigin(origin) || open)) {
    res.setHeader('Access-Control-Allow-Methods', ALLOWED_METHODS);
    res.setHeader('Access-Control-Allow-Headers', ALLOWED_HEADERS);
    res.setHeader('Access-Control-Max-Age', '86400');
  }
  res.writeHead(204, { 'Content-Length': '0' });
  res.end();
  return true;
}
