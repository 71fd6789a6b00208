import { FunctionsHttpError, type SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  ANON_KEY,
  backendClient,
  seedUser,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../testSupport/harness';

const LANGUAGE_OPTIONS = [
  'bash',
  'c',
  'cpp',
  'csharp',
  'css',
  'go',
  'html',
  'java',
  'javascript',
  'json',
  'kotlin',
  'markdown',
  'php',
  'plaintext',
  'python',
  'ruby',
  'rust',
  'sql',
  'swift',
  'typescript',
];

/** Reads server-sent events the way the chat panel does: events end at a blank line, "[DONE]" ends it. */
async function readChat(response: Response): Promise<{ text: string; sawDone: boolean }> {
  const reader = response.body!.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  let text = '';
  for (;;) {
    const { value, done } = await reader.read();
    if (done) return { text, sawDone: false };
    buffer += decoder.decode(value, { stream: true });
    let end: number;
    while ((end = buffer.indexOf('\n\n')) >= 0) {
      const event = buffer.slice(0, end).trim();
      buffer = buffer.slice(end + 2);
      if (!event.startsWith('data: ')) continue;
      const payload = event.slice(6);
      if (payload === '[DONE]') {
        await reader.cancel();
        return { text, sawDone: true };
      }
      text += JSON.parse(payload).choices[0].delta.content ?? '';
    }
  }
}

describe('AI functions answered by the local stand-in model', () => {
  let backend: TestBackend;
  let ada: SeededUser;
  let client: SupabaseClient;
  let loggedErrors: string[];

  beforeEach(async () => {
    loggedErrors = [];
    backend = await startTestBackend({
      chatPieceDelayMs: 0,
      logError: (message) => loggedErrors.push(message),
    });
    ada = await seedUser(backend, { email: 'ada@example.com' });
    client = backendClient(backend.url);
    await client.auth.setSession({
      access_token: ada.session.access_token,
      refresh_token: ada.session.refresh_token,
    });
  });
  afterEach(async () => {
    await backend.close();
  });

  it('generates metadata from the code, reusing existing tags and folders', async () => {
    const body = {
      fragments: [
        {
          id: 'f1',
          snippetId: 's1',
          title: 'New Fragment',
          content: 'def fetch_user_data(user_id):\n    return db.get(user_id)\n',
          language: 'plaintext',
          orderIndex: 0,
        },
        {
          id: 'f2',
          snippetId: 's1',
          title: 'Fragment 2',
          content: 'SELECT * FROM users WHERE id = 1;',
          language: 'sql',
          orderIndex: 1,
        },
      ],
      currentTitle: 'New Snippet',
      currentDescription: '',
      folderOptions: [
        { id: 'fo1', name: 'Python' },
        { id: 'fo2', name: 'Work' },
      ],
      tagOptions: [
        { id: 't1', name: 'user' },
        { id: 't2', name: 'unrelated' },
      ],
      languageOptions: LANGUAGE_OPTIONS,
      model: 'gpt-4o-mini',
      provider: 'openai',
    };
    const { data, error } = await client.functions.invoke('generate-metadata', { body });
    expect(error).toBeNull();
    expect(data).toMatchObject({
      title: 'Fetch User Data',
      folder: 'Python',
      fragmentLanguages: ['python', 'sql'],
    });
    expect(data.description).toMatch(/local stand-in model/);
    expect(data.tags).toContain('user');
    expect(data.tags).not.toContain('unrelated');
    expect(data.fragmentTitles).toHaveLength(2);
    expect(data.fragmentTitles[0]).toBe('Fetch User Data');
    // Same request, same answer.
    expect((await client.functions.invoke('generate-metadata', { body })).data).toEqual(data);
    const usage = await backend.controls.rows<{
      provider: string;
      model_id: string;
      call_count: number;
    }>('api_usage');
    expect(usage).toEqual([
      expect.objectContaining({ provider: 'openai', model_id: 'gpt-4o-mini', call_count: 2 }),
    ]);
  });

  it('generates code for the prompt in the fragment language, shaped by the context', async () => {
    const body = {
      prompt: 'Write a function that slugifies a title',
      language: 'python',
      fragments: [
        {
          title: 'String helpers',
          description: '',
          fragments: [{ title: 'a', content: 'def a(): pass', language: 'python' }],
        },
      ],
      fragmentTitle: '',
      snippetTitle: 'New Snippet',
      snippetDescription: '',
      provider: 'fireworks',
      model: 'accounts/fireworks/models/qwen2p5-coder-32b-instruct',
      languageOptions: LANGUAGE_OPTIONS,
    };
    const { data, error } = await client.functions.invoke('generate-code', { body });
    expect(error).toBeNull();
    expect(data.language).toBe('python');
    expect(data.code).toContain('def slugifies_title(');
    expect(data.code).toContain('String helpers');
    expect(data.code).toMatch(/local stand-in model/);
    expect(data).toMatchObject({
      fragmentTitle: 'slugifies_title.py',
      snippetTitle: 'Slugifies Title',
    });
    expect(data.description).toMatch(/local stand-in model/);

    const named = await client.functions.invoke('generate-code', {
      body: { ...body, prompt: 'reverse a list in Rust', language: 'plaintext' },
    });
    expect(named.data).toMatchObject({ language: 'rust' });
    const empty = await client.functions.invoke('generate-code', {
      body: { ...body, prompt: '  ' },
    });
    expect(empty.error).toBeInstanceOf(FunctionsHttpError);
    expect(await (empty.error as FunctionsHttpError).context.json()).toEqual({
      error: 'Prompt is required',
      message: 'Prompt is required',
    });
  });

  it('streams a chat answer as chat-completion chunks ending with [DONE]', async () => {
    const response = await fetch(`${backend.url}/functions/v1/chat-with-snippets`, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${ada.session.access_token}`,
      },
      body: JSON.stringify({
        messages: [
          { role: 'user', content: 'How do I sort numbers?' },
          { role: 'assistant', content: 'Which language?' },
          { role: 'user', content: 'How do I sort numbers in javascript?' },
        ],
        snippetsContext: [
          {
            id: 's1',
            title: 'Sorting numbers',
            description: 'Numeric sort',
            fragments: [
              {
                title: 'sort.js',
                language: 'javascript',
                content: 'const sorted = numbers.sort((a, b) => a - b);\nconsole.log(sorted);',
              },
            ],
          },
          { id: 's2', title: 'Unrelated', description: '', fragments: [] },
        ],
      }),
    });
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toContain('text/event-stream');
    const { text, sawDone } = await readChat(response);
    expect(sawDone).toBe(true);
    expect(text).toMatch(/local stand-in model/);
    expect(text).toContain('How do I sort numbers in javascript?');
    expect(text).toContain('**Sorting numbers**');
    expect(text).toContain(
      '```javascript sort.js\nconst sorted = numbers.sort((a, b) => a - b);\nconsole.log(sorted);\n```',
    );
  });

  it('deletes the sign-in account', async () => {
    const { data, error } = await client.functions.invoke('delete-auth-account');
    expect(error).toBeNull();
    expect(data).toMatchObject({ success: true });
    const again = await backendClient(backend.url).auth.signInWithPassword({
      email: 'ada@example.com',
      password: 'correct horse',
    });
    expect(again.error).toMatchObject({ code: 'invalid_credentials' });
    expect(await backend.controls.rows('profiles')).toEqual([]);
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
