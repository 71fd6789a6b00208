// Codes that no retry can fix: class 22 (invalid data), class 23 (integrity) and a refused
// row-level policy. A transaction failing with one of them is dropped from the upload queue.
export const fatalUploadErrorCodes: RegExp[] = [/^22...$/, /^23...$/, /^42501$/];

// Refusals a later try may pass: an expired token (renewed meanwhile), a timeout, a rate limit.
const RETRIED_CLIENT_STATUSES = new Set([401, 408, 429]);

/**
 * Whether no retry can make the upload pass: a fatal database code, or a refusal of the request
 * itself (a 4xx other than 401, 408 and 429: too large, malformed, not found). Server errors,
 * network failures (no status) and everything else are retried.
 */
export function isFatalUploadError(error: unknown): boolean {
  const { code, status } = (error ?? {}) as { code?: unknown; status?: unknown };
  if (typeof code === 'string' && fatalUploadErrorCodes.some((pattern) => pattern.test(code)))
    return true;
  return (
    typeof status === 'number' &&
    status >= 400 &&
    status < 500 &&
    !RETRIED_CLIENT_STATUSES.has(status)
  );
}

/**
 * The backend's reason as a person can read it: its message, or the status when the answer had
 * no message (an empty body, a proxy's HTML page).
 */
export function refusalReason(
  message: unknown,
  status: number | undefined,
  statusText: string | undefined,
): string {
  const text = typeof message === 'string' ? message.trim() : '';
  if (text && !text.startsWith('<')) return text;
  return [status, statusText].filter(Boolean).join(' ') || 'the backend refused the change';
}
