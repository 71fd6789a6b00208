import crypto from 'node:crypto';
import type { Sqlite } from '../store/database';
import { AuthError } from './authError';
import { signJwt, verifyJwt, type JwtClaims } from './jwt';
import type { UserRecord, UserStore } from './userStore';

export const ACCESS_TOKEN_SECONDS = 3600;
// Two tabs refreshing at once both present the same token; the second within this window is not reuse.
const REFRESH_REUSE_SECONDS = 10;

export type SignInMethod = 'password' | 'oauth' | 'email/signup' | 'recovery' | 'otp';

interface SessionRow {
  id: string;
  user_id: string;
  amr_method: string;
  created_at: string;
}

interface RefreshRow {
  token_hash: string;
  session_id: string;
  user_id: string;
  revoked_at: string | null;
}

export interface TokenAnswer {
  access_token: string;
  token_type: 'bearer';
  expires_in: number;
  expires_at: number;
  refresh_token: string;
  user: Record<string, unknown>;
}

export type AccessCheck =
  | { ok: true; claims: JwtClaims; user: UserRecord; sessionId: string }
  | { ok: false; error: AuthError };

function hashToken(token: string): string {
  return crypto.createHash('sha256').update(token).digest('hex');
}

/** Sessions, rotating refresh tokens (kept only as hashes) and the signed access tokens. */
export class SessionService {
  constructor(
    private readonly db: Sqlite,
    private readonly users: UserStore,
    private readonly secret: Buffer,
    private readonly issuer: () => string,
  ) {}

  start(user: UserRecord, method: SignInMethod): TokenAnswer {
    const now = new Date().toISOString();
    const sessionId = crypto.randomUUID();
    user.last_sign_in_at = now;
    this.users.save(user);
    this.db
      .prepare(
        'INSERT INTO auth_sessions (id, user_id, amr_method, created_at, updated_at) VALUES (?, ?, ?, ?, ?)',
      )
      .run(sessionId, user.id, method, now, now);
    return this.answer(user, {
      id: sessionId,
      user_id: user.id,
      amr_method: method,
      created_at: now,
    });
  }

  refresh(refreshToken: string): TokenAnswer {
    // Rotated-out tokens are kept a day to recognise a replay, then forgotten.
    this.db
      .prepare('DELETE FROM auth_refresh_tokens WHERE revoked_at IS NOT NULL AND revoked_at < ?')
      .run(new Date(Date.now() - 86_400_000).toISOString());
    const row = this.db
      .prepare('SELECT * FROM auth_refresh_tokens WHERE token_hash = ?')
      .get(hashToken(refreshToken)) as RefreshRow | undefined;
    const session = row
      ? (this.db.prepare('SELECT * FROM auth_sessions WHERE id = ?').get(row.session_id) as
          SessionRow | undefined)
      : undefined;
    const user = row ? this.users.byId(row.user_id) : undefined;
    if (!row || !session || !user) {
      throw new AuthError(
        400,
        'refresh_token_not_found',
        'Invalid Refresh Token: Refresh Token Not Found',
      );
    }
    if (row.revoked_at) {
      const age = (Date.now() - Date.parse(row.revoked_at)) / 1000;
      if (age > REFRESH_REUSE_SECONDS) {
        // A stolen token replayed later: end the whole session.
        this.endSessions([session.id]);
        throw new AuthError(
          400,
          'refresh_token_already_used',
          'Invalid Refresh Token: Already Used',
        );
      }
    }
    this.db
      .prepare(
        'UPDATE auth_refresh_tokens SET revoked_at = ? WHERE token_hash = ? AND revoked_at IS NULL',
      )
      .run(new Date().toISOString(), row.token_hash);
    this.db
      .prepare('UPDATE auth_sessions SET updated_at = ? WHERE id = ?')
      .run(new Date().toISOString(), session.id);
    return this.answer(user, session);
  }

  private answer(user: UserRecord, session: SessionRow): TokenAnswer {
    const refreshToken = crypto.randomBytes(18).toString('base64url');
    this.db
      .prepare(
        'INSERT INTO auth_refresh_tokens (token_hash, session_id, user_id, created_at) VALUES (?, ?, ?, ?)',
      )
      .run(hashToken(refreshToken), session.id, user.id, new Date().toISOString());
    const iat = Math.floor(Date.now() / 1000);
    const exp = iat + ACCESS_TOKEN_SECONDS;
    return {
      access_token: this.accessToken(user, session, iat, exp),
      token_type: 'bearer',
      expires_in: ACCESS_TOKEN_SECONDS,
      expires_at: exp,
      refresh_token: refreshToken,
      user: this.users.toJson(user),
    };
  }

  private accessToken(user: UserRecord, session: SessionRow, iat: number, exp: number): string {
    return signJwt(
      {
        iss: this.issuer(),
        sub: user.id,
        aud: 'authenticated',
        exp,
        iat,
        email: user.email,
        phone: '',
        app_metadata: user.app_metadata,
        user_metadata: user.user_metadata,
        role: 'authenticated',
        aal: 'aal1',
        amr: [
          {
            method: session.amr_method,
            timestamp: Math.floor(Date.parse(session.created_at) / 1000),
          },
        ],
        session_id: session.id,
        is_anonymous: false,
      },
      this.secret,
    );
  }

  /** Validates a bearer token for the sign-in service's own user endpoints. */
  checkAccess(authorization: string | undefined): AccessCheck {
    const match = /^Bearer\s+(\S+)$/i.exec(authorization ?? '');
    if (!match) {
      return {
        ok: false,
        error: new AuthError(
          401,
          'no_authorization',
          'This endpoint requires a valid Bearer token',
        ),
      };
    }
    const verified = verifyJwt(match[1]!, this.secret);
    if (!verified.ok) {
      const detail =
        verified.reason === 'expired' ? 'token is expired' : 'unable to parse or verify signature';
      return { ok: false, error: new AuthError(403, 'bad_jwt', `invalid JWT: ${detail}`) };
    }
    const { claims } = verified;
    if (typeof claims.sub !== 'string' || claims.role !== 'authenticated') {
      return {
        ok: false,
        error: new AuthError(403, 'bad_jwt', 'invalid claim: missing sub claim'),
      };
    }
    const user = this.users.byId(claims.sub);
    if (!user) {
      return {
        ok: false,
        error: new AuthError(403, 'user_not_found', 'User from sub claim in JWT does not exist'),
      };
    }
    const sessionId = typeof claims.session_id === 'string' ? claims.session_id : '';
    const session = this.db.prepare('SELECT id FROM auth_sessions WHERE id = ?').get(sessionId);
    if (!session) {
      return {
        ok: false,
        error: new AuthError(
          403,
          'session_not_found',
          'Session from session_id claim in JWT does not exist',
        ),
      };
    }
    return { ok: true, claims, user, sessionId };
  }

  logout(userId: string, sessionId: string, scope: 'global' | 'local' | 'others'): void {
    const sessions = this.db
      .prepare('SELECT id FROM auth_sessions WHERE user_id = ?')
      .all(userId) as { id: string }[];
    const ids = sessions
      .map((session) => session.id)
      .filter((id) =>
        scope === 'global' ? true : scope === 'local' ? id === sessionId : id !== sessionId,
      );
    this.endSessions(ids);
  }

  private endSessions(sessionIds: string[]): void {
    const removeSession = this.db.prepare('DELETE FROM auth_sessions WHERE id = ?');
    const removeTokens = this.db.prepare('DELETE FROM auth_refresh_tokens WHERE session_id = ?');
    this.db.transaction(() => {
      for (const id of sessionIds) {
        removeSession.run(id);
        removeTokens.run(id);
      }
    })();
  }
}
