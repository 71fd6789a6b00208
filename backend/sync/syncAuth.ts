import { verifyJwt } from '../auth/jwt';

export interface SyncIdentity {
  userId: string;
  expiresAt: number;
}

export class SyncAuthError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

/** Checks the `Token <jwt>` (or `Bearer <jwt>`) credential of a sync request. */
export function authenticateSync(authorization: string | undefined, secret: Buffer): SyncIdentity {
  const match = /^(?:Token|Bearer)\s+(\S+)$/i.exec(authorization ?? '');
  if (!match) throw new SyncAuthError('PSYNC_S2106', 'Authentication required');
  const verified = verifyJwt(match[1]!, secret);
  if (!verified.ok) {
    throw verified.reason === 'expired'
      ? new SyncAuthError('PSYNC_S2103', 'JWT has expired')
      : new SyncAuthError('PSYNC_S2101', 'Could not verify the JWT signature');
  }
  const { claims } = verified;
  const audiences = Array.isArray(claims.aud) ? claims.aud : [claims.aud];
  if (typeof claims.sub !== 'string' || claims.sub === '' || !audiences.includes('authenticated')) {
    throw new SyncAuthError('PSYNC_S2101', 'The JWT is not a signed-in user token');
  }
  return { userId: claims.sub, expiresAt: claims.exp! };
}

export function syncErrorBody(
  status: number,
  error: SyncAuthError | { code: string; message: string },
) {
  return { error: { code: error.code, status, description: error.message } };
}
