import type { OAuthService } from '../auth/oauthService';
import { AuthError } from '../auth/authError';
import { hashPassword } from '../auth/passwords';
import { signJwt } from '../auth/jwt';
import type { SessionService } from '../auth/sessions';
import type { UserStore } from '../auth/userStore';
import type { Mailer } from '../auth/mailer';
import type { AnalyticsEvents } from '../analytics/eventStore';
import {
  BodyTooLargeError,
  InvalidJsonError,
  sendJson,
  type RequestContext,
} from '../http/context';
import type { TableAccess } from '../rest/tableAccess';
import { DatabaseError } from '../store/databaseError';
import { findTable, PUBLIC_TABLES } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';
import { toApiRow } from '../store/values';
import type { Oplog } from '../sync/oplog';
import type { SyncService } from '../sync/syncService';
import type { WriteFailures } from './writeFailures';

export interface TestControlDeps {
  oauth: OAuthService;
  users: UserStore;
  sessions: SessionService;
  mailer: Mailer;
  analytics: AnalyticsEvents;
  tables: TableAccess;
  rows: RowStore;
  oplog: Oplog;
  sync: SyncService;
  failures: WriteFailures;
  secret: Buffer;
  issuer: () => string;
}

class ControlError extends Error {
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

async function body(ctx: RequestContext): Promise<Record<string, unknown>> {
  const json = await ctx.readJson();
  if (json === undefined) return {};
  if (!json || typeof json !== 'object' || Array.isArray(json))
    throw new ControlError(400, 'Expected a JSON object');
  return json as Record<string, unknown>;
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** Controls for tests under /__test; the server answers them only when started in test mode. */
export async function handleTestControl(
  ctx: RequestContext,
  subPath: string,
  deps: TestControlDeps,
): Promise<void> {
  try {
    await route(ctx, subPath, deps);
  } catch (error) {
    if (error instanceof ControlError) sendJson(ctx.res, error.status, { error: error.message });
    else if (error instanceof DatabaseError) sendJson(ctx.res, error.status, error.toJSON());
    else if (error instanceof AuthError)
      sendJson(ctx.res, error.status, { error: error.message, code: error.errorCode });
    else if (error instanceof InvalidJsonError)
      sendJson(ctx.res, 400, { error: `Invalid JSON: ${error.message}` });
    else if (error instanceof BodyTooLargeError)
      sendJson(ctx.res, 413, { error: error.message, message: error.message });
    else throw error;
  }
}

async function route(ctx: RequestContext, subPath: string, deps: TestControlDeps): Promise<void> {
  const key = `${ctx.method} ${subPath}`;
  if (key === 'GET /outbox') {
    sendJson(ctx.res, 200, deps.mailer.outbox(ctx.url.searchParams.get('to') ?? undefined));
  } else if (key === 'GET /analytics') {
    sendJson(ctx.res, 200, deps.analytics.list());
  } else if (key === 'POST /seed') {
    sendJson(ctx.res, 200, await seed(await body(ctx), deps));
  } else if (key === 'POST /fail-writes') {
    const settings = await body(ctx);
    try {
      sendJson(ctx.res, 200, { armed: deps.failures.arm(settings) });
    } catch (error) {
      throw new ControlError(400, (error as Error).message);
    }
  } else if (key === 'POST /drop-sync') {
    sendJson(ctx.res, 200, { closed: deps.sync.hub.closeAllStreams() });
  } else if (key === 'GET /sync-streams') {
    sendJson(ctx.res, 200, deps.sync.openStreams());
  } else if (key === 'GET /sync-log') {
    sendJson(ctx.res, 200, deps.sync.recentStreams());
  } else if (key === 'POST /reset') {
    deps.sync.hub.closeAllStreams();
    deps.rows.clearAll();
    deps.users.clearAll();
    deps.oplog.clear();
    deps.analytics.clear();
    deps.failures.reset();
    deps.sync.clearLog();
    sendJson(ctx.res, 200, { reset: true });
  } else if (ctx.method === 'GET' && subPath.startsWith('/rows/')) {
    const table = findTable(decodeURIComponent(subPath.slice('/rows/'.length)));
    if (!table)
      throw new ControlError(
        404,
        `Unknown table; known: ${PUBLIC_TABLES.map((t) => t.name).join(', ')}`,
      );
    sendJson(
      ctx.res,
      200,
      deps.rows.all(table).map((row) => toApiRow(table, row)),
    );
  } else if (ctx.method === 'POST' && subPath.startsWith('/oauth/')) {
    sendJson(ctx.res, 200, oauth(subPath.slice('/oauth/'.length), await body(ctx), deps));
  } else if (key === 'POST /token') {
    sendJson(ctx.res, 200, token(await body(ctx), deps));
  } else {
    throw new ControlError(404, `Unknown test control ${ctx.method} ${subPath}`);
  }
}

async function seed(input: Record<string, unknown>, deps: TestControlDeps) {
  const email = text(input.email);
  const password = text(input.password);
  if (!email || !password) throw new ControlError(400, 'email and password are required');
  const confirmed = input.confirmed !== false;
  const metadata: Record<string, unknown> = { email, email_verified: confirmed };
  if (text(input.first_name) !== undefined) metadata.first_name = input.first_name;
  if (text(input.last_name) !== undefined) metadata.last_name = input.last_name;
  const passwordHash = await hashPassword(password);
  // Seeding an existing address again updates that user and adds the rows.
  let user = deps.users.byEmail(email);
  if (user) {
    user.encrypted_password = passwordHash;
    user.user_metadata = { ...user.user_metadata, ...metadata };
    user.email_confirmed_at = confirmed
      ? (user.email_confirmed_at ?? new Date().toISOString())
      : null;
    deps.users.save(user);
  } else {
    user = deps.users.create({
      email,
      passwordHash,
      provider: 'email',
      userMetadata: metadata,
      confirmed,
    });
  }
  const userId = user.id;
  const rows = (input.rows ?? {}) as Record<string, unknown>;
  if (typeof rows !== 'object' || Array.isArray(rows))
    throw new ControlError(400, 'rows must map table names to row lists');
  deps.tables.transaction(() => {
    for (const [name, list] of Object.entries(rows)) {
      const table = findTable(name);
      if (!table) throw new ControlError(400, `Unknown table ${name}`);
      if (!Array.isArray(list)) throw new ControlError(400, `rows.${name} must be a list`);
      deps.tables.insert(
        table,
        list as Record<string, unknown>[],
        { columns: null, onConflict: null, resolution: 'merge', missingDefault: true },
        userId,
      );
    }
  });
  const session = confirmed ? deps.sessions.start(deps.users.byId(userId)!, 'password') : null;
  return { user: deps.users.toJson(deps.users.byId(userId)!), session };
}

function oauth(provider: string, input: Record<string, unknown>, deps: TestControlDeps) {
  let state = text(input.state);
  const url = text(input.url);
  if (!state && url) {
    if (!URL.canParse(url)) throw new ControlError(400, 'url is not an address');
    // The authorize address the client built: start the attempt as the browser would.
    const location = new URL(deps.oauth.authorize(new URL(url).searchParams).location);
    state = location.searchParams.get('state') ?? undefined;
  }
  if (!state)
    throw new ControlError(400, 'Give the authorize url or the state of the provider page');
  const decision = text(input.decision) ?? 'approve';
  if (decision !== 'approve' && decision !== 'refuse')
    throw new ControlError(400, 'decision is approve or refuse');
  return deps.oauth.completeOAuth({
    state,
    provider,
    approve: decision === 'approve',
    email: text(input.email),
    fullName: text(input.full_name),
  });
}

/** An access token with a chosen lifetime (negative for an expired one), for tests of token handling. */
function token(input: Record<string, unknown>, deps: TestControlDeps) {
  const userId = text(input.user_id);
  const user = userId ? deps.users.byId(userId) : undefined;
  if (!user) throw new ControlError(404, 'Unknown user_id');
  const expiresIn = Number(input.expires_in ?? 3600);
  if (!Number.isFinite(expiresIn))
    throw new ControlError(400, 'expires_in must be a number of seconds');
  const iat = Math.floor(Date.now() / 1000);
  const access = deps.sessions.start(user, 'password');
  const claims = JSON.parse(
    Buffer.from(access.access_token.split('.')[1]!, 'base64url').toString('utf8'),
  );
  return {
    access_token: signJwt(
      { ...claims, iss: deps.issuer(), iat, exp: iat + Math.trunc(expiresIn) },
      deps.secret,
    ),
    refresh_token: access.refresh_token,
  };
}
