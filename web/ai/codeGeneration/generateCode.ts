import type { BackendClient } from '@/store/backendClient';

export interface ContextFragment {
  title: string | null;
  content: string | null;
  language: string | null;
}

export interface ContextSnippet {
  title: string | null;
  description: string | null;
  fragments: ContextFragment[];
}

/** The body of a `generate-code` call. */
export interface GenerateCodeRequest {
  prompt: string;
  language: string | null | undefined;
  fragments: ContextSnippet[];
  fragmentTitle: string;
  snippetTitle: string | null;
  snippetDescription: string | null;
  provider: string;
  model: string;
  languageOptions: string[];
}

export interface GenerateCodeResponse {
  code: string;
  language?: string | null;
  fragmentTitle?: string | null;
  snippetTitle?: string | null;
  description?: string | null;
  error?: string | null;
}

export type CodeBackend = Pick<BackendClient, 'functions'>;

export const CALL_FAILED_MESSAGE = 'Error calling the code generation function';
export const NO_RESPONSE_MESSAGE = 'No response from code generation function';
export const NO_CODE_MESSAGE = 'No code was generated';

/** A failure of the call or of its answer; its message is what the user is told. */
export class CodeGenerationError extends Error {}

/** What an error answer's body says, read as JSON; a body without a message still fails the run. */
async function errorBodyMessage(response: Response): Promise<string> {
  let body: unknown;
  try {
    body = await response.json();
  } catch {
    return `The code generation function failed (status ${response.status}) without a readable answer`;
  }
  if (body && typeof body === 'object') {
    const { message, error } = body as { message?: unknown; error?: unknown };
    if (typeof message === 'string' && message) return message;
    if (typeof error === 'string' && error) return error;
  }
  return `The code generation function failed (status ${response.status})`;
}

function isErrorStatus(response: unknown): response is Response {
  return response instanceof Response && (response.status < 200 || response.status > 299);
}

/** Calls `generate-code` and checks its outcome: call, answer, error field, code, in that order. */
export async function generateCode(
  request: GenerateCodeRequest,
  backend: CodeBackend,
): Promise<GenerateCodeResponse> {
  const { data, error, response } = await backend.functions.invoke<unknown>('generate-code', {
    body: request,
  });
  if (error) {
    console.error('Supabase function error:', error);
    if (isErrorStatus(response)) throw new CodeGenerationError(await errorBodyMessage(response));
    const message = error instanceof Error ? error.message : '';
    throw new CodeGenerationError(message || CALL_FAILED_MESSAGE);
  }
  if (data === null || data === undefined || data === '')
    throw new CodeGenerationError(NO_RESPONSE_MESSAGE);
  const answer = (typeof data === 'object' ? data : {}) as Partial<GenerateCodeResponse>;
  if (answer.error) throw new CodeGenerationError(String(answer.error));
  if (typeof answer.code !== 'string' || answer.code === '')
    throw new CodeGenerationError(NO_CODE_MESSAGE);
  return answer as GenerateCodeResponse;
}
