import type { ServerResponse } from 'node:http';
import { sendJson } from '../http/context';

export const AUTH_API_VERSION = '2024-01-01';

/** A refusal of the sign-in service, answered in the form both error parsers of the client read. */
export class AuthError extends Error {
  constructor(
    readonly status: number,
    readonly errorCode: string,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

export function sendAuthError(res: ServerResponse, error: AuthError): void {
  sendJson(
    res,
    error.status,
    {
      code: error.errorCode,
      error_code: error.errorCode,
      msg: error.message,
      message: error.message,
      ...error.extra,
    },
    { 'X-Supabase-Api-Version': AUTH_API_VERSION },
  );
}

export function sendAuthJson(res: ServerResponse, status: number, body: unknown): void {
  sendJson(res, status, body, { 'X-Supabase-Api-Version': AUTH_API_VERSION });
}
