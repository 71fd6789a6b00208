import { AuthError } from './authError';
import {
  checkEmail,
  implicitRedirect,
  type AuthSettings,
  type RedirectAnswer,
} from './authService';
import { readCodeChallenge, type FlowStates } from './flowStates';
import { acceptedRedirect, withQuery } from './redirects';
import type { SessionService } from './sessions';
import type { UserStore } from './userStore';

export const OAUTH_PROVIDERS = ['google', 'github'] as const;
export type OAuthProvider = (typeof OAUTH_PROVIDERS)[number];

/** Google and GitHub sign-in through the local stand-in provider page. */
export class OAuthService {
  constructor(
    private readonly users: UserStore,
    private readonly sessions: SessionService,
    private readonly flows: FlowStates,
    private readonly settings: AuthSettings,
  ) {}

  /** Starts an OAuth sign-in: remembers the attempt and sends the browser to the stand-in provider page. */
  authorize(query: URLSearchParams): RedirectAnswer {
    const provider = query.get('provider') ?? '';
    if (!(OAUTH_PROVIDERS as readonly string[]).includes(provider)) {
      throw new AuthError(
        400,
        'validation_failed',
        'Unsupported provider: provider is not enabled',
      );
    }
    const challenge = readCodeChallenge(
      query.get('code_challenge'),
      query.get('code_challenge_method'),
    );
    const redirectTo = acceptedRedirect(this.settings.redirects, query.get('redirect_to'));
    const flow = this.flows.create({
      userId: null,
      provider,
      method: 'oauth',
      // The implicit flow has no verifier; an empty challenge never gets a code to exchange.
      challenge: challenge ?? { challenge: '', method: 'plain' },
      redirectTo,
    });
    const page = new URL(`/auth/v1/provider/${provider}`, this.settings.publicUrl());
    page.searchParams.set('state', flow.id);
    return { location: page.toString() };
  }

  /** The person (or a test) answered the provider page. */
  completeOAuth(input: {
    state: string;
    provider: string;
    approve: boolean;
    email?: string;
    fullName?: string;
  }): RedirectAnswer {
    const flow = this.flows.pending(input.state);
    if (!flow || flow.provider !== input.provider) {
      throw new AuthError(
        404,
        'flow_state_not_found',
        'This sign-in attempt is unknown or has expired',
      );
    }
    const target = flow.redirect_to ?? this.settings.redirects.siteUrl();
    if (!input.approve) {
      return {
        location: withQuery(target, {
          error: 'access_denied',
          error_code: 'access_denied',
          error_description: 'The user refused the sign-in request',
        }),
      };
    }
    const email = checkEmail(input.email ?? '');
    const fullName = (input.fullName ?? '').trim() || email.split('@')[0]!;
    const providerId = `${input.provider}-${email}`;
    const identityData = {
      full_name: fullName,
      name: fullName,
      email,
      email_verified: true,
      provider_id: providerId,
    };
    let user = this.users.byEmail(email);
    if (!user) {
      user = this.users.create({
        email,
        passwordHash: null,
        provider: input.provider,
        userMetadata: { ...identityData, iss: `https://${input.provider}.local`, sub: providerId },
        confirmed: true,
        providerId,
      });
    } else {
      const providers = new Set(user.app_metadata.providers ?? []);
      providers.add(input.provider);
      user.app_metadata = { ...user.app_metadata, providers: [...providers] };
      if (!user.email_confirmed_at) user.email_confirmed_at = new Date().toISOString();
      user.user_metadata = { ...identityData, ...user.user_metadata };
      this.users.addIdentity(user, input.provider, providerId, identityData);
      this.users.save(user);
    }
    if (flow.code_challenge) {
      return { location: withQuery(target, { code: this.flows.issueCode(flow.id, user.id) }) };
    }
    return { location: implicitRedirect(target, this.sessions.start(user, 'oauth'), 'oauth') };
  }
}
