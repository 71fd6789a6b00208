/** Codes the backend puts on a recovery link that no longer works. */
export const RECOVERY_LINK_ERROR_CODES = ['otp_expired', 'invalid_link', 'expired', 'link_expired'];

export interface AuthAddress {
  mode: string | null;
  /** Query `type`: "signup" after a confirmed address. */
  type: string | null;
  error: string | null;
  errorDescription: string | null;
  /** Hash `type`: "recovery" on a password-recovery visit. */
  hashType: string | null;
  accessToken: string | null;
  refreshToken: string | null;
  /** `error_code` of the query, else of the hash. */
  errorCode: string | null;
}

/** The hash after "#", read as query parameters. */
export function hashParams(hash: string): URLSearchParams {
  return new URLSearchParams(hash.replace(/^#/, ''));
}

export function readAuthAddress(search: string, hash: string): AuthAddress {
  const query = new URLSearchParams(search);
  const fragment = hashParams(hash);
  return {
    mode: query.get('mode'),
    type: query.get('type'),
    error: query.get('error'),
    errorDescription: query.get('error_description'),
    hashType: fragment.get('type'),
    accessToken: fragment.get('access_token'),
    refreshToken: fragment.get('refresh_token'),
    errorCode: query.get('error_code') ?? fragment.get('error_code'),
  };
}

/**
 * A recovery link that no longer works. A failed sign-up confirmation carries the same codes, but
 * it leads to "?type=signup" and is reported as a verification error, not as a dead reset link.
 */
export function isRecoveryLinkError(address: AuthAddress): boolean {
  return (
    address.type !== 'signup' &&
    !!address.errorCode &&
    RECOVERY_LINK_ERROR_CODES.includes(address.errorCode)
  );
}
