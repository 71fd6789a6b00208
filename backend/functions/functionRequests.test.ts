import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFunctionsBackend } from '../testSupport/functionsBackend';
import {
  ANON_KEY,
  seedUser,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../testSupport/harness';

describe('AI function requests checked like the hosted functions', () => {
  let backend: TestBackend;
  let ada: SeededUser;
  let loggedErrors: string[];

  beforeEach(async () => {
    ({ backend, ada, loggedErrors } = await startFunctionsBackend());
  });
  afterEach(async () => {
    await backend.close();
  });

  it("refuses bodies that are JSON but not the function's request record", async () => {
    const post = (name: string, body: unknown) =>
      fetch(`${backend.url}/functions/v1/${name}`, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Authorization: `Bearer ${ada.session.access_token}`,
        },
        body: JSON.stringify(body),
      });
    const fragment = { id: 'f1', title: null, content: 'let x = 1;', language: null };
    const metadata = { fragments: [fragment], tagOptions: [], folderOptions: [] };
    const code = { prompt: 'sort a list', fragments: [] };
    const chat = { messages: [{ role: 'user', content: 'hi' }], snippetsContext: [] };
    const cases: [string, unknown, string][] = [
      ['generate-metadata', null, 'Request body must be a JSON object'],
      ['generate-metadata', [metadata], 'Request body must be a JSON object'],
      ['generate-metadata', { fragments: [null] }, 'fragments[0] must be an object'],
      [
        'generate-metadata',
        { fragments: [{ ...fragment, content: 7 }] },
        'fragments[0].content must be text or null',
      ],
      ['generate-metadata', { ...metadata, currentTitle: 3 }, 'currentTitle must be text or null'],
      ['generate-metadata', { ...metadata, tagOptions: 'work' }, 'tagOptions must be a list'],
      ['generate-metadata', { ...metadata, tagOptions: [null] }, 'tagOptions[0] must be an object'],
      ['generate-metadata', { ...metadata, folderOptions: {} }, 'folderOptions must be a list'],
      [
        'generate-metadata',
        { ...metadata, folderOptions: [{ id: 'fo1' }] },
        'folderOptions[0].name must be text',
      ],
      [
        'generate-metadata',
        { ...metadata, languageOptions: 'sql' },
        'languageOptions must be a list',
      ],
      [
        'generate-metadata',
        { ...metadata, languageOptions: ['sql', null] },
        'languageOptions[1] must be text',
      ],
      ['generate-code', { ...code, fragments: 'none' }, 'fragments must be a list'],
      ['generate-code', { ...code, fragments: [null] }, 'fragments[0] must be an object'],
      [
        'generate-code',
        { ...code, fragments: [{ title: 'a', fragments: 7 }] },
        'fragments[0].fragments must be a list',
      ],
      [
        'generate-code',
        { ...code, fragments: [{ fragments: [null] }] },
        'fragments[0].fragments[0] must be an object',
      ],
      ['generate-code', { ...code, language: 5 }, 'language must be text or null'],
      ['generate-code', { ...code, languageOptions: [null] }, 'languageOptions[0] must be text'],
      ['chat-with-snippets', { ...chat, snippetsContext: 'all' }, 'snippetsContext must be a list'],
      [
        'chat-with-snippets',
        { ...chat, snippetsContext: [null] },
        'snippetsContext[0] must be an object',
      ],
      [
        'chat-with-snippets',
        { ...chat, snippetsContext: [{ fragments: 7 }] },
        'snippetsContext[0].fragments must be a list',
      ],
      [
        'chat-with-snippets',
        { ...chat, snippetsContext: [{ fragments: [{ content: ['x'] }] }] },
        'snippetsContext[0].fragments[0].content must be text or null',
      ],
      ['chat-with-snippets', { messages: [null] }, 'messages[0] must be an object'],
      [
        'chat-with-snippets',
        { messages: [{ role: 'user', content: 5 }] },
        'messages[0].content must be text',
      ],
    ];
    for (const [name, body, message] of cases) {
      const response = await post(name, body);
      expect({ name, body, status: response.status }).toEqual({ name, body, status: 400 });
      expect(await response.json()).toEqual({ error: message, message });
    }
    expect(loggedErrors).toEqual([]);
    expect(await backend.controls.rows('api_usage')).toEqual([]);

    // Stored values the page sends may be null; those bodies are answered.
    const accepted: [string, unknown][] = [
      ['generate-metadata', { ...metadata, currentTitle: null, currentDescription: null }],
      [
        'generate-code',
        {
          ...code,
          language: null,
          fragmentTitle: null,
          fragments: [{ title: null, description: null, fragments: [fragment] }],
        },
      ],
      [
        'chat-with-snippets',
        { ...chat, snippetsContext: [{ id: 's1', title: null, description: null, fragments: [] }] },
      ],
    ];
    for (const [name, body] of accepted) {
      const response = await post(name, body);
      expect({ name, status: response.status }).toEqual({ name, status: 200 });
      await response.text();
    }
    expect(loggedErrors).toEqual([]);
  });

  it('checks the bearer token and the request like the hosted functions', async () => {
    const call = (
      name: string,
      init: { token?: string | null; body?: string; apikey?: string } = {},
    ) =>
      fetch(`${backend.url}/functions/v1/${name}`, {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          ...(init.token === null
            ? {}
            : { Authorization: `Bearer ${init.token ?? ada.session.access_token}` }),
          ...(init.apikey ? { apikey: init.apikey } : {}),
        },
        body: init.body ?? '{"prompt":"x"}',
      });
    const other = await startTestBackend();
    const foreign = await seedUser(other, { email: 'ada@example.com' });
    await other.close();
    const expired = await backend.controls.token({
      user_id: ada.user.id,
      expires_in: -1,
    });
    const cases: [Response, number, Record<string, unknown>][] = [
      [await call('generate-code', { token: null }), 401, { code: 401 }],
      [
        await call('generate-code', { token: foreign.session.access_token }),
        401,
        { code: 401, message: 'Invalid JWT' },
      ],
      [
        await call('generate-code', { token: expired.access_token }),
        401,
        { message: 'Invalid JWT' },
      ],
      [await call('generate-code', { token: ANON_KEY }), 401, { error: 'Unauthorized' }],
      [await call('generate-code', { apikey: 'wrong' }), 401, { message: 'Invalid API key' }],
      [await call('no-such-function'), 404, { code: 'NOT_FOUND' }],
      [
        await call('generate-code', { body: '{"prompt":' }),
        400,
        { error: expect.stringContaining('Invalid JSON') },
      ],
      [
        await call('generate-metadata', { body: '{"fragments":"none"}' }),
        400,
        { error: expect.any(String) },
      ],
      [
        await call('generate-metadata', { body: '{"fragments":[]}' }),
        400,
        { error: 'No fragments provided' },
      ],
      [
        await call('chat-with-snippets', {
          body: '{"messages":[{"role":"system","content":"x"}]}',
        }),
        400,
        { error: expect.any(String) },
      ],
      [
        await call('generate-code', {
          body: JSON.stringify({ prompt: 'x'.repeat(6 * 1024 * 1024) }),
        }),
        413,
        { error: expect.any(String) },
      ],
    ];
    for (const [response, status, body] of cases) {
      expect(response.status).toBe(status);
      expect(await response.json()).toMatchObject(body);
    }
    expect(await backend.controls.rows('api_usage')).toEqual([]);
  });
});
