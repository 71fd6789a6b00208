import { verifyJwt, type JwtClaims } from './jwt';
import type { RequestContext } from '../http/context';
import { bearerToken } from '../http/gateway';

export type Requester = { kind: 'anon' } | { kind: 'user'; userId: string; claims: JwtClaims };

export type RequesterResult =
  { ok: true; requester: Requester } | { ok: false; reason: 'expired' | 'invalid' };

/** Who a REST or function request acts for: the signed-in user of a valid token, or nobody. */
export function resolveRequester(
  ctx: RequestContext,
  secret: Buffer,
  anonKey: string,
): RequesterResult {
  const token = bearerToken(ctx);
  if (token === null || token === anonKey) return { ok: true, requester: { kind: 'anon' } };
  const verified = verifyJwt(token, secret);
  if (!verified.ok)
    return { ok: false, reason: verified.reason === 'expired' ? 'expired' : 'invalid' };
  const { claims } = verified;
  if (claims.role === 'authenticated' && typeof claims.sub === 'string') {
    return { ok: true, requester: { kind: 'user', userId: claims.sub, claims } };
  }
  return { ok: true, requester: { kind: 'anon' } };
}

export function requesterId(requester: Requester): string | null {
  return requester.kind === 'user' ? requester.userId : null;
}
