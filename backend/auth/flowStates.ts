import crypto from 'node:crypto';
import type { Sqlite } from '../store/database';
import { AuthError } from './authError';
import type { SignInMethod } from './sessions';

// A code handed back to the page must be exchanged within this time.
const AUTH_CODE_SECONDS = 300;
// An OAuth attempt left on the provider page longer than this is refused.
const PENDING_FLOW_SECONDS = 3600;
// Flows never finished (a mail not followed, a page left open) are forgotten after a day.
const FORGET_FLOW_SECONDS = 86400;

export interface FlowState {
  id: string;
  user_id: string | null;
  provider: string;
  authentication_method: SignInMethod;
  code_challenge: string | null;
  code_challenge_method: string | null;
  redirect_to: string | null;
  auth_code: string | null;
  auth_code_issued_at: string | null;
  created_at: string;
}

export interface CodeChallenge {
  challenge: string;
  method: 's256' | 'plain';
}

/** Reads the proof-key challenge of a request; absent means the implicit flow. */
export function readCodeChallenge(challenge: unknown, method: unknown): CodeChallenge | null {
  if (typeof challenge !== 'string' || challenge === '') return null;
  const normalised = typeof method === 'string' ? method.toLowerCase() : '';
  if (normalised !== 's256' && normalised !== 'plain') {
    throw new AuthError(
      400,
      'validation_failed',
      'Invalid code_challenge_method: use s256 or plain',
    );
  }
  if (challenge.length < 43 || challenge.length > 128) {
    throw new AuthError(
      400,
      'validation_failed',
      'code challenge has to be between 43 and 128 characters',
    );
  }
  return { challenge, method: normalised };
}

function challengeOf(verifier: string, method: string): string {
  return method === 's256'
    ? crypto.createHash('sha256').update(verifier).digest('base64url')
    : verifier;
}

/** The proof-key flow states: created when a sign-in leaves the page, ended by the code exchange. */
export class FlowStates {
  constructor(private readonly db: Sqlite) {}

  create(input: {
    userId: string | null;
    provider: string;
    method: SignInMethod;
    challenge: CodeChallenge;
    redirectTo: string | null;
  }): FlowState {
    const flow: FlowState = {
      id: crypto.randomUUID(),
      user_id: input.userId,
      provider: input.provider,
      authentication_method: input.method,
      code_challenge: input.challenge.challenge,
      code_challenge_method: input.challenge.method,
      redirect_to: input.redirectTo,
      auth_code: null,
      auth_code_issued_at: null,
      created_at: new Date().toISOString(),
    };
    this.db
      .prepare('DELETE FROM auth_flow_states WHERE created_at < ?')
      .run(new Date(Date.now() - FORGET_FLOW_SECONDS * 1000).toISOString());
    this.db
      .prepare(
        `INSERT INTO auth_flow_states (id, user_id, provider, authentication_method, code_challenge, code_challenge_method,
           redirect_to, auth_code, auth_code_issued_at, created_at)
         VALUES (@id, @user_id, @provider, @authentication_method, @code_challenge, @code_challenge_method,
           @redirect_to, @auth_code, @auth_code_issued_at, @created_at)`,
      )
      .run(flow);
    return flow;
  }

  byId(id: string): FlowState | undefined {
    return this.db.prepare('SELECT * FROM auth_flow_states WHERE id = ?').get(id) as
      FlowState | undefined;
  }

  /** An OAuth attempt still waiting on the provider page. */
  pending(id: string): FlowState | undefined {
    const flow = this.byId(id);
    if (!flow || flow.auth_code) return undefined;
    if (Date.now() - Date.parse(flow.created_at) > PENDING_FLOW_SECONDS * 1000) return undefined;
    return flow;
  }

  /** Hands out the one-time code for a flow whose user is now known. */
  issueCode(flowId: string, userId: string): string {
    const code = crypto.randomUUID();
    this.db
      .prepare(
        'UPDATE auth_flow_states SET auth_code = ?, auth_code_issued_at = ?, user_id = ? WHERE id = ?',
      )
      .run(code, new Date().toISOString(), userId, flowId);
    return code;
  }

  /** Checks a code and its verifier; the flow is used up by a successful exchange. */
  exchange(authCode: unknown, verifier: unknown): FlowState {
    if (
      typeof authCode !== 'string' ||
      authCode === '' ||
      typeof verifier !== 'string' ||
      verifier === ''
    ) {
      throw new AuthError(
        400,
        'validation_failed',
        'invalid request: both auth code and code verifier should be non-empty',
      );
    }
    const flow = this.db
      .prepare('SELECT * FROM auth_flow_states WHERE auth_code = ?')
      .get(authCode) as FlowState | undefined;
    if (!flow || !flow.user_id) {
      throw new AuthError(
        404,
        'flow_state_not_found',
        'invalid flow state, no valid flow state found',
      );
    }
    if (
      Date.now() - Date.parse(flow.auth_code_issued_at ?? flow.created_at) >
      AUTH_CODE_SECONDS * 1000
    ) {
      this.db.prepare('DELETE FROM auth_flow_states WHERE id = ?').run(flow.id);
      throw new AuthError(422, 'flow_state_expired', 'invalid flow state, flow state has expired');
    }
    const expected = flow.code_challenge ?? '';
    const actual = challengeOf(verifier, flow.code_challenge_method ?? 'plain');
    if (
      expected.length !== actual.length ||
      !crypto.timingSafeEqual(Buffer.from(expected), Buffer.from(actual))
    ) {
      throw new AuthError(
        400,
        'bad_code_verifier',
        'code challenge does not match previously saved code verifier',
      );
    }
    this.db.prepare('DELETE FROM auth_flow_states WHERE id = ?').run(flow.id);
    return flow;
  }
}
