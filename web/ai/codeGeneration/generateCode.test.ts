import { FunctionsFetchError, FunctionsHttpError } from '@supabase/supabase-js';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { generateCode, type CodeBackend, type GenerateCodeRequest } from './generateCode';

const request: GenerateCodeRequest = {
  prompt: 'sort numbers',
  language: 'python',
  fragments: [],
  fragmentTitle: '',
  snippetTitle: 'New Snippet',
  snippetDescription: '',
  provider: 'fireworks',
  model: '',
  languageOptions: ['python'],
};

function backendAnswering(result: { data: unknown; error: unknown; response?: Response }) {
  const invoke = vi.fn(async () => result);
  return { backend: { functions: { invoke } } as unknown as CodeBackend, invoke };
}

function httpFailure(status: number, body: string, type = 'application/json') {
  const response = new Response(body, { status, headers: { 'Content-Type': type } });
  return { data: null, error: new FunctionsHttpError(response), response };
}

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('generateCode', () => {
  it('sends the request to generate-code and returns an answer with code', async () => {
    const answer = { code: 'print(1)', language: 'Python' };
    const { backend, invoke } = backendAnswering({ data: answer, error: null });
    await expect(generateCode(request, backend)).resolves.toEqual(answer);
    expect(invoke).toHaveBeenCalledWith('generate-code', { body: request });
  });

  it.each([
    [
      'an error status with a JSON message',
      httpFailure(500, '{"message":"Model is down"}'),
      'Model is down',
    ],
    [
      'an error status with only an error field',
      httpFailure(502, '{"error":"Bad gateway"}'),
      'Bad gateway',
    ],
    [
      'an error status with JSON lacking both',
      httpFailure(500, '{"x":1}'),
      'The code generation function failed (status 500)',
    ],
    [
      'an error status with a body that is not JSON',
      httpFailure(500, '<html>oops</html>', 'text/html'),
      'The code generation function failed (status 500) without a readable answer',
    ],
    [
      'a network failure',
      { data: null, error: new FunctionsFetchError(new TypeError('fetch failed')) },
      'Failed to send a request to the Edge Function',
    ],
    [
      'a failure without a message',
      { data: null, error: new Error('') },
      'Error calling the code generation function',
    ],
    ['no answer', { data: null, error: null }, 'No response from code generation function'],
    [
      'an empty text answer',
      { data: '', error: null },
      'No response from code generation function',
    ],
    [
      'an answer with error set',
      { data: { error: 'Quota exceeded', code: 'x' }, error: null },
      'Quota exceeded',
    ],
    ['an empty code', { data: { code: '' }, error: null }, 'No code was generated'],
    ['no code at all', { data: { language: 'python' }, error: null }, 'No code was generated'],
    ['a text answer', { data: 'here is your code', error: null }, 'No code was generated'],
  ])('fails on %s', async (_case, result, message) => {
    const { backend } = backendAnswering(result);
    await expect(generateCode(request, backend)).rejects.toThrow(message);
  });

  it('traces a failed call', async () => {
    const failure = httpFailure(500, '{"message":"down"}');
    await expect(generateCode(request, backendAnswering(failure).backend)).rejects.toThrow();
    expect(console.error).toHaveBeenCalledWith('Supabase function error:', failure.error);
  });
});
