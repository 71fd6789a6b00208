import { FunctionsHttpError, type SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFunctionsBackend } from '../testSupport/functionsBackend';
import { backendClient, type SeededUser, type TestBackend } from '../testSupport/harness';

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

  beforeEach(async () => {
    ({ backend, ada, client } = await startFunctionsBackend());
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
});
