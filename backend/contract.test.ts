// The values the page and the stand-in must agree on, checked against each other: a change on one
// side alone fails here rather than in a screen.
import { afterAll, beforeAll, describe, expect, expectTypeOf, it } from 'vitest';
import type { ChatSnippetContext } from '../web/ai/chat/chatContext';
import type { ContextSnippet as PageContextSnippet } from '../web/ai/codeGeneration/generateCode';
import type { ProviderModel } from '../web/ai/providerModels';
import { backendConfig } from '../web/store/buildSettings';
import { fitsOneUpload, MAX_REQUEST_BODY_BYTES } from '../web/store/uploadLimit';
import type { ChatContextSnippet } from './functions/chatModel';
import type { ContextSnippet as StandInContextSnippet } from './functions/codeModel';
import { modelCatalogue } from './rpc/modelCatalogue';
import { DEFAULT_ANON_KEY } from './server';
import {
  backendClient,
  eventually,
  seedUser,
  startTestBackend,
  type TestBackend,
} from './testSupport/harness';
import { openSyncClient } from './testSupport/syncClient';

describe('the page and the stand-in', () => {
  let backend: TestBackend;
  beforeAll(async () => {
    backend = await startTestBackend();
  });
  afterAll(() => backend.close());

  /** Those of the header names that a preflight from the desktop page is refused. */
  async function refusedInPreflight(path: string, method: string, names: Iterable<string>) {
    const asked = [...names];
    const preflight = await fetch(`${backend.url}${path}`, {
      method: 'OPTIONS',
      headers: {
        Origin: 'app://localhost',
        'Access-Control-Request-Method': method,
        'Access-Control-Request-Headers': asked.join(', '),
      },
    });
    const allowed = (preflight.headers.get('access-control-allow-headers') ?? '')
      .split(',')
      .map((name) => name.trim().toLowerCase());
    return asked.filter((name) => !allowed.includes(name));
  }

  it('share the public client key the page sends by default', () => {
    expect(backendConfig.supabaseAnonKey).toBe(DEFAULT_ANON_KEY);
  });

  it('read the same context snippet shapes', () => {
    expectTypeOf<PageContextSnippet>().toEqualTypeOf<StandInContextSnippet>();
    expectTypeOf<ChatSnippetContext>().toExtend<ChatContextSnippet>();
  });

  it('serve every catalogue row with each field of the page’s model row', () => {
    const sample: ProviderModel = {
      provider: 'openai',
      model_id: 'm',
      display_name: 'M',
      is_provider_default: false,
      is_code_generation_default: false,
      is_metadata_generation_default: false,
      is_chat_generation_default: false,
    };
    const shape = (row: object) =>
      Object.entries(row)
        .map(([key, value]) => `${key}: ${typeof value}`)
        .sort();
    const catalogue = modelCatalogue();
    expect(catalogue.length).toBeGreaterThan(0);
    for (const row of catalogue) expect(shape(row)).toEqual(shape(sample));
  });

  it('let through a preflight for every header the page’s client library sends', async () => {
    const sent = new Set<string>();
    const recording: typeof fetch = (input, init) => {
      const headers = new Headers(input instanceof Request ? input.headers : undefined);
      new Headers(init?.headers).forEach((_value, name) => headers.set(name, ''));
      headers.forEach((_value, name) => sent.add(name));
      return fetch(input, init);
    };
    const seeded = await seedUser(backend, { email: 'cors@example.com' });
    const db = backendClient(backend.url, undefined, recording);
    await db.auth.signInWithPassword({ email: 'cors@example.com', password: 'correct horse' });
    await db.from('snippets').upsert({ id: 'cors-1', title: 'Headers' });
    await db.from('snippets').select('*').eq('id', 'cors-1').maybeSingle();
    await db.rpc('get_available_models');
    await db.functions.invoke('generate-metadata', { body: { content: 'print(1)' } });
    await db.auth.getUser(seeded.session.access_token);
    expect(sent.size).toBeGreaterThan(3);
    expect(await refusedInPreflight('/rest/v1/snippets', 'POST', sent)).toEqual([]);
  });

  it('let through a preflight for every header the page’s sync client sends', async () => {
    // The page's connector hands the sync library an endpoint and a token; the library sets the
    // headers, the same in the page as here. Recorded per method and path. The page streams over
    // a web socket, which is not preflighted; the write checkpoint and the stream over HTTP are
    // fetched.
    const requests = new Map<string, Set<string>>();
    const recording: typeof fetch = (input, init) => {
      const url = new URL(input instanceof Request ? input.url : String(input));
      const key = `${init?.method ?? 'GET'} ${url.pathname}`;
      const names = requests.get(key) ?? new Set<string>();
      new Headers(init?.headers).forEach((_value, name) => names.add(name));
      requests.set(key, names);
      return fetch(input, init);
    };
    const seeded = await seedUser(backend, { email: 'sync-cors@example.com' });
    const supabase = backendClient(backend.url);
    await supabase.auth.setSession(seeded.session);
    const client = await openSyncClient({ url: backend.url, supabase, fetchThrough: recording });
    try {
      await client.connect();
      await client.db.waitForFirstSync();
      // A local write is uploaded, then the client asks for its write checkpoint.
      await client.db.execute('INSERT INTO tags (id, name) VALUES (?, ?)', ['cors-t', 'cors']);
      await eventually(
        () => [...requests.keys()],
        (keys) => keys.includes('GET /write-checkpoint2.json'),
      );
    } finally {
      await client.close();
    }
    expect([...requests.keys()].sort()).toEqual([
      'GET /write-checkpoint2.json',
      'POST /sync/stream',
    ]);
    for (const [key, names] of requests) {
      const [method, path] = key.split(' ') as [string, string];
      expect(names.has('authorization'), key).toBe(true);
      expect(await refusedInPreflight(path, method, names), key).toEqual([]);
    }
  });

  it('draw the body limit at the same place: what the page lets upload is taken', async () => {
    const seeded = await seedUser(backend, {
      email: 'limit@example.com',
      rows: { snippets: [{ id: 'limit-1', title: 'Large' }] },
    });
    const db = backendClient(backend.url);
    await db.auth.setSession(seeded.session);
    // The longest ASCII text the page still lets upload, and one byte over the stand-in's limit.
    const largest = 'a'.repeat(MAX_REQUEST_BODY_BYTES - 4 * 1024 - 2);
    expect(fitsOneUpload(largest)).toBe(true);
    expect(fitsOneUpload(`${largest}a`)).toBe(false);
    const upload = (content: string) =>
      db.from('fragments').upsert({ id: 'limit-f', snippet_id: 'limit-1', content });
    const taken = await upload(largest);
    expect({ status: taken.status, error: taken.error }).toEqual({ status: 201, error: null });
    const refused = await upload('a'.repeat(MAX_REQUEST_BODY_BYTES + 1));
    expect(refused.status, JSON.stringify(refused.error)).toBe(413);
  });
});
