import {
  BodyTooLargeError,
  InvalidJsonError,
  readForm,
  redirect,
  sendEmpty,
  sendText,
  type RequestContext,
} from '../http/context';
import { hasValidApiKey, refuseApiKey } from '../http/gateway';
import { AuthError, sendAuthError, sendAuthJson } from './authError';
import type { AuthService } from './authService';
import type { FlowStates } from './flowStates';
import { OAUTH_PROVIDERS, type OAuthService } from './oauthService';
import { providerPage } from './providerPage';
import type { SessionService } from './sessions';
import type { UserStore } from './userStore';

export interface AuthRouteDeps {
  service: AuthService;
  oauth: OAuthService;
  sessions: SessionService;
  flows: FlowStates;
  users: UserStore;
  anonKey: string;
}

type Body = Record<string, unknown>;

async function jsonBody(ctx: RequestContext): Promise<Body> {
  const body = await ctx.readJson();
  if (body === undefined) return {};
  if (!body || typeof body !== 'object' || Array.isArray(body)) {
    throw new AuthError(
      400,
      'bad_json',
      'Could not parse request body as JSON: expected an object',
    );
  }
  return body as Body;
}

// Reached from a browser (mail links, the provider redirect and page), so no API key is asked for.
const OPEN_PATHS = new Set(['/verify', '/authorize', '/health']);

export async function handleAuth(
  ctx: RequestContext,
  subPath: string,
  deps: AuthRouteDeps,
): Promise<void> {
  try {
    const isProviderPage = subPath.startsWith('/provider/');
    if (!OPEN_PATHS.has(subPath) && !isProviderPage && !hasValidApiKey(ctx, deps.anonKey)) {
      refuseApiKey(ctx);
      return;
    }
    if (isProviderPage) {
      await handleProviderPage(ctx, subPath.slice('/provider/'.length), deps);
      return;
    }
    await route(ctx, subPath, deps);
  } catch (error) {
    if (error instanceof AuthError) sendAuthError(ctx.res, error);
    else if (error instanceof InvalidJsonError) {
      sendAuthError(
        ctx.res,
        new AuthError(400, 'bad_json', `Could not parse request body as JSON: ${error.message}`),
      );
    } else if (error instanceof BodyTooLargeError) {
      sendAuthError(ctx.res, new AuthError(413, 'request_too_large', error.message));
    } else throw error;
  }
}

async function route(ctx: RequestContext, subPath: string, deps: AuthRouteDeps): Promise<void> {
  const { service } = deps;
  const key = `${ctx.method} ${subPath}`;
  const redirectTo = ctx.url.searchParams.get('redirect_to');
  switch (key) {
    case 'GET /health':
      sendAuthJson(ctx.res, 200, {
        version: 'local',
        name: 'Tavrin local sign-in service',
        description: 'Local stand-in',
      });
      return;
    case 'GET /settings':
      sendAuthJson(ctx.res, 200, {
        external: { email: true, google: true, github: true },
        disable_signup: false,
        mailer_autoconfirm: false,
        phone_autoconfirm: false,
      });
      return;
    case 'POST /signup':
      sendAuthJson(ctx.res, 200, await service.signUp(await jsonBody(ctx), redirectTo));
      return;
    case 'POST /resend':
      sendAuthJson(ctx.res, 200, await service.resend(await jsonBody(ctx), redirectTo));
      return;
    case 'POST /token':
      await token(ctx, deps);
      return;
    case 'POST /recover':
      sendAuthJson(ctx.res, 200, service.recover(await jsonBody(ctx), redirectTo));
      return;
    case 'GET /verify':
      redirect(ctx.res, 303, service.verifyLink(ctx.url.searchParams).location);
      return;
    case 'GET /authorize':
      redirect(ctx.res, 302, deps.oauth.authorize(ctx.url.searchParams).location);
      return;
    case 'GET /user':
    case 'PUT /user': {
      const access = deps.sessions.checkAccess(ctx.header('authorization'));
      if (!access.ok) throw access.error;
      if (ctx.method === 'GET') sendAuthJson(ctx.res, 200, deps.users.toJson(access.user));
      else sendAuthJson(ctx.res, 200, await service.updateUser(access.user, await jsonBody(ctx)));
      return;
    }
    case 'POST /logout': {
      const access = deps.sessions.checkAccess(ctx.header('authorization'));
      if (!access.ok) throw access.error;
      const scope = ctx.url.searchParams.get('scope') ?? 'global';
      if (scope !== 'global' && scope !== 'local' && scope !== 'others') {
        throw new AuthError(400, 'validation_failed', 'Unsupported logout scope');
      }
      deps.sessions.logout(access.user.id, access.sessionId, scope);
      sendEmpty(ctx.res, 204);
      return;
    }
    default:
      throw new AuthError(
        404,
        'not_found',
        `Unknown sign-in service path: ${ctx.method} ${subPath}`,
      );
  }
}

async function token(ctx: RequestContext, deps: AuthRouteDeps): Promise<void> {
  const grant = ctx.url.searchParams.get('grant_type');
  const body = await jsonBody(ctx);
  switch (grant) {
    case 'password':
      sendAuthJson(ctx.res, 200, await deps.service.passwordSignIn(body));
      return;
    case 'refresh_token':
      sendAuthJson(ctx.res, 200, deps.service.refresh(body));
      return;
    case 'pkce':
      sendAuthJson(ctx.res, 200, deps.service.exchangeCode(body));
      return;
    default:
      throw new AuthError(400, 'unsupported_grant_type', 'unsupported_grant_type');
  }
}

/** The stand-in OAuth provider: GET shows the consent page, POST takes the answer and leads back. */
async function handleProviderPage(
  ctx: RequestContext,
  provider: string,
  deps: AuthRouteDeps,
): Promise<void> {
  if (!(OAUTH_PROVIDERS as readonly string[]).includes(provider)) {
    throw new AuthError(404, 'not_found', 'Unknown provider');
  }
  if (ctx.method === 'GET') {
    const state = ctx.url.searchParams.get('state') ?? '';
    const flow = deps.flows.pending(state);
    if (!flow || flow.provider !== provider) {
      throw new AuthError(
        404,
        'flow_state_not_found',
        'This sign-in attempt is unknown or has expired',
      );
    }
    ctx.res.setHeader('Cache-Control', 'no-store');
    sendText(
      ctx.res,
      200,
      'text/html; charset=utf-8',
      providerPage(provider, state, flow.redirect_to ?? ''),
    );
    return;
  }
  if (ctx.method !== 'POST') throw new AuthError(405, 'method_not_allowed', 'Use GET or POST');
  const form = await readForm(ctx);
  const approve = form.decision === 'approve';
  try {
    const answer = deps.oauth.completeOAuth({
      state: form.state ?? '',
      provider,
      approve,
      email: form.email,
      fullName: form.full_name,
    });
    redirect(ctx.res, 303, answer.location);
  } catch (error) {
    const flow = deps.flows.pending(form.state ?? '');
    if (error instanceof AuthError && error.errorCode === 'validation_failed' && flow) {
      sendText(
        ctx.res,
        400,
        'text/html; charset=utf-8',
        providerPage(provider, flow.id, flow.redirect_to ?? '', error.message),
      );
      return;
    }
    throw error;
  }
}
