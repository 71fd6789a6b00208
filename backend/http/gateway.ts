import type { RequestContext } from './context';
import { sendJson } from './context';

/** The API gateway's key check: the public client key in the `apikey` header (or query). */
export function hasValidApiKey(ctx: RequestContext, anonKey: string): boolean {
  const given = ctx.header('apikey') ?? ctx.url.searchParams.get('apikey');
  return given === anonKey;
}

export function refuseApiKey(ctx: RequestContext): void {
  sendJson(ctx.res, 401, {
    message: 'Invalid API key',
    hint: 'Double check your Supabase `anon` or `service_role` API key.',
  });
}

/** The bearer token of a request, or null when none is sent. */
export function bearerToken(ctx: RequestContext): string | null {
  const match = /^Bearer\s+(\S+)$/i.exec(ctx.header('authorization') ?? '');
  return match ? match[1]! : null;
}
