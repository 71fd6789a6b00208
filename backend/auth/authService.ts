import { AuthError } from './authError';
import { readCodeChallenge, type FlowStates } from './flowStates';
import type { Mailer, OneTimeTokenType } from './mailer';
import { hashPassword, verifyPassword } from './passwords';
import { acceptedRedirect, withFragment, withQuery, type RedirectPolicy } from './redirects';
import type { SessionService, SignInMethod, TokenAnswer } from './sessions';
import {
  newUserRecord,
  normaliseEmail,
  type NewUser,
  type UserRecord,
  type UserStore,
} from './userStore';

export const MIN_PASSWORD_LENGTH = 6;

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export interface AuthSettings {
  /** The server's own origin, known once it listens. */
  publicUrl: () => string;
  redirects: RedirectPolicy;
  /** Sign-ups are confirmed at once instead of by mail. */
  autoConfirm: boolean;
}

type Body = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function metadataOf(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value)
    ? { ...(value as Record<string, unknown>) }
    : {};
}

export function checkEmail(email: string): string {
  if (!EMAIL_PATTERN.test(email.trim())) {
    throw new AuthError(
      400,
      'validation_failed',
      'Unable to validate email address: invalid format',
    );
  }
  return normaliseEmail(email);
}

export function checkPasswordStrength(password: string): void {
  if (password.length < MIN_PASSWORD_LENGTH) {
    throw new AuthError(
      422,
      'weak_password',
      `Password should be at least ${MIN_PASSWORD_LENGTH} characters.`,
      {
        weak_password: { reasons: ['length'] },
      },
    );
  }
}

/** What a link in a mail or the provider page leads to: an address and how to answer it. */
export interface RedirectAnswer {
  location: string;
}

/** The implicit flow's answer: the tokens in the fragment of the address. */
export function implicitRedirect(target: string, answer: TokenAnswer, type: string): string {
  return withFragment(target, {
    access_token: answer.access_token,
    expires_at: String(answer.expires_at),
    expires_in: String(answer.expires_in),
    refresh_token: answer.refresh_token,
    token_type: 'bearer',
    type,
  });
}

/** Accounts with passwords: sign-up and its confirmation mail, sign-in, recovery, user updates. */
export class AuthService {
  constructor(
    private readonly users: UserStore,
    private readonly sessions: SessionService,
    private readonly flows: FlowStates,
    private readonly mailer: Mailer,
    private readonly settings: AuthSettings,
  ) {}

  /** Where the confirmation mail leads when sign-up names no address: the auth page, told it was a sign-up. */
  private defaultConfirmationRedirect(): string {
    return withQuery(new URL('/auth', this.settings.redirects.siteUrl()).toString(), {
      type: 'signup',
    });
  }

  async signUp(body: Body, redirectTo: string | null): Promise<Record<string, unknown>> {
    const email = checkEmail(text(body.email));
    const password = text(body.password);
    if (!password)
      throw new AuthError(422, 'validation_failed', 'Signup requires a valid password');
    checkPasswordStrength(password);
    const challenge = readCodeChallenge(body.code_challenge, body.code_challenge_method);
    const metadata = metadataOf(body.data);
    // Hashed first: from the lookup on nothing awaits, so two sign-ups cannot both create the user.
    const passwordHash = await hashPassword(password);
    const newUser: NewUser = {
      email,
      passwordHash,
      provider: 'email',
      userMetadata: { ...metadata, email, email_verified: false, phone_verified: false },
      confirmed: this.settings.autoConfirm,
    };
    let user = this.users.byEmail(email);
    if (user?.email_confirmed_at) {
      // Do not reveal that the address is taken: answer what a fresh unconfirmed sign-up answers,
      // built from nothing of the real account, but store and send nothing.
      const unsaved = newUserRecord({ ...newUser, confirmed: false });
      unsaved.confirmation_sent_at = unsaved.created_at;
      return { ...this.users.toJson(unsaved), identities: [] };
    }
    if (user) {
      user.encrypted_password = passwordHash;
      user.user_metadata = { ...user.user_metadata, ...metadata };
      this.users.save(user);
    } else {
      user = this.users.create(newUser);
    }
    if (this.settings.autoConfirm)
      return this.sessions.start(user, 'password') as unknown as Record<string, unknown>;
    this.sendConfirmation(
      user,
      challenge ? this.flowFor(user, challenge, 'email/signup', 'email') : null,
      redirectTo,
    );
    return this.users.toJson(this.users.byId(user.id)!);
  }

  private flowFor(
    user: UserRecord,
    challenge: NonNullable<ReturnType<typeof readCodeChallenge>>,
    method: SignInMethod,
    provider: string,
  ): string {
    return this.flows.create({ userId: user.id, provider, method, challenge, redirectTo: null }).id;
  }

  private sendConfirmation(
    user: UserRecord,
    flowId: string | null,
    redirectTo: string | null,
  ): void {
    const target = redirectTo
      ? acceptedRedirect(this.settings.redirects, redirectTo)
      : this.defaultConfirmationRedirect();
    this.sendLink(
      user,
      'confirmation',
      flowId,
      target,
      'Confirm your signup',
      'confirm your account',
    );
    user.confirmation_sent_at = new Date().toISOString();
    this.users.save(user);
  }

  /** Mails `user` a one-time link of `kind` that leads back to `target`. */
  private sendLink(
    user: UserRecord,
    kind: OneTimeTokenType,
    flowId: string | null,
    target: string,
    subject: string,
    purpose: string,
  ): void {
    const token = this.mailer.issueToken({
      user_id: user.id,
      token_type: kind,
      flow_state_id: flowId,
      redirect_to: target,
    });
    const link = this.mailLink(token, kind === 'confirmation' ? 'signup' : 'recovery', target);
    this.mailer.send({
      to: user.email,
      subject,
      body: `Follow this link to ${purpose}:\n\n${link}\n`,
      links: [link],
      kind,
    });
  }

  private mailLink(token: string, type: string, redirectTo: string): string {
    const url = new URL('/auth/v1/verify', this.settings.publicUrl());
    url.searchParams.set('token', token);
    url.searchParams.set('type', type);
    url.searchParams.set('redirect_to', redirectTo);
    return url.toString();
  }

  async resend(body: Body, redirectTo: string | null): Promise<Record<string, unknown>> {
    const email = checkEmail(text(body.email));
    if (body.type !== 'signup')
      throw new AuthError(400, 'validation_failed', 'Only signup confirmations can be resent');
    const user = this.users.byEmail(email);
    if (user && !user.email_confirmed_at) {
      const challenge = readCodeChallenge(body.code_challenge, body.code_challenge_method);
      this.sendConfirmation(
        user,
        challenge ? this.flowFor(user, challenge, 'email/signup', 'email') : null,
        redirectTo,
      );
    }
    return {};
  }

  async passwordSignIn(body: Body): Promise<TokenAnswer> {
    const email = text(body.email);
    const password = text(body.password);
    if (!email || !password)
      throw new AuthError(400, 'validation_failed', 'missing email or phone');
    const user = this.users.byEmail(email);
    const valid = await verifyPassword(password, user?.encrypted_password ?? null);
    if (!user || !valid)
      throw new AuthError(400, 'invalid_credentials', 'Invalid login credentials');
    if (!user.email_confirmed_at)
      throw new AuthError(400, 'email_not_confirmed', 'Email not confirmed');
    return this.sessions.start(user, 'password');
  }

  refresh(body: Body): TokenAnswer {
    const token = text(body.refresh_token);
    if (!token) throw new AuthError(400, 'validation_failed', 'refresh_token required');
    return this.sessions.refresh(token);
  }

  exchangeCode(body: Body): TokenAnswer {
    const flow = this.flows.exchange(body.auth_code, body.code_verifier);
    const user = this.users.byId(flow.user_id!);
    if (!user) throw new AuthError(404, 'user_not_found', 'User not found');
    return this.sessions.start(user, flow.authentication_method);
  }

  recover(body: Body, redirectTo: string | null): Record<string, unknown> {
    const email = checkEmail(text(body.email));
    const challenge = readCodeChallenge(body.code_challenge, body.code_challenge_method);
    const user = this.users.byEmail(email);
    // Unknown addresses get the same answer, so the form cannot probe for accounts.
    if (!user) return {};
    const target = acceptedRedirect(this.settings.redirects, redirectTo);
    const flowId = challenge ? this.flowFor(user, challenge, 'recovery', 'recovery') : null;
    this.sendLink(
      user,
      'recovery',
      flowId,
      target,
      'Reset your password',
      'reset the password for your account',
    );
    user.recovery_sent_at = new Date().toISOString();
    this.users.save(user);
    return {};
  }

  /** A mail link: confirms the address or starts a recovery, then leads back with a code (or tokens). */
  verifyLink(query: URLSearchParams): RedirectAnswer {
    const type = query.get('type') ?? '';
    const requested = query.get('redirect_to');
    const tokenType =
      type === 'signup' || type === 'email'
        ? 'confirmation'
        : type === 'recovery'
          ? 'recovery'
          : null;
    const record = tokenType ? this.mailer.consumeToken(query.get('token') ?? '', tokenType) : null;
    const fallback =
      type === 'signup' || type === 'email'
        ? this.defaultConfirmationRedirect()
        : this.settings.redirects.siteUrl();
    const target =
      record?.redirect_to ??
      (requested ? acceptedRedirect(this.settings.redirects, requested) : fallback);
    const user = record ? this.users.byId(record.user_id) : undefined;
    if (!record || !user) {
      return {
        location: withQuery(target, {
          error: 'access_denied',
          error_code: 'otp_expired',
          error_description: 'Email link is invalid or has expired',
        }),
      };
    }
    if (!user.email_confirmed_at) {
      user.email_confirmed_at = new Date().toISOString();
      user.user_metadata = { ...user.user_metadata, email_verified: true };
      this.users.save(user);
    }
    const method: SignInMethod = tokenType === 'recovery' ? 'recovery' : 'email/signup';
    if (record.flow_state_id && this.flows.byId(record.flow_state_id)) {
      return {
        location: withQuery(target, { code: this.flows.issueCode(record.flow_state_id, user.id) }),
      };
    }
    return { location: implicitRedirect(target, this.sessions.start(user, method), type) };
  }

  async updateUser(user: UserRecord, body: Body): Promise<Record<string, unknown>> {
    if (body.email !== undefined && body.email !== user.email) {
      throw new AuthError(
        422,
        'validation_failed',
        'Changing the e-mail address is not supported by this server',
      );
    }
    if (body.password !== undefined) {
      const password = text(body.password);
      checkPasswordStrength(password);
      if (await verifyPassword(password, user.encrypted_password)) {
        throw new AuthError(
          422,
          'same_password',
          'New password should be different from the old password.',
        );
      }
      user.encrypted_password = await hashPassword(password);
    }
    if (body.data !== undefined) {
      if (!body.data || typeof body.data !== 'object' || Array.isArray(body.data)) {
        throw new AuthError(400, 'validation_failed', 'data must be an object');
      }
      user.user_metadata = { ...user.user_metadata, ...metadataOf(body.data) };
    }
    this.users.save(user);
    return this.users.toJson(user);
  }
}
