import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fetchRemoteFragments, fetchRemoteSnippet, updateRemoteSnippet } from './remoteSnippets';

interface SeenRequest {
  method: string;
  table: string;
  query: URLSearchParams;
  body: unknown;
}

type Reply = { status: number; body: unknown };

const backend = vi.hoisted(() => ({
  requests: [] as SeenRequest[],
  replies: {} as Record<string, Reply | ((request: SeenRequest) => Reply)>,
}));

// The real backend client, talking to an in-memory stand-in of the REST tables.
vi.mock('@/store/backendClient', async () => {
  const { createClient } = await import('@supabase/supabase-js');
  const fakeFetch = async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    const table = url.pathname.replace('/rest/v1/', '');
    const request: SeenRequest = {
      method: init?.method ?? 'GET',
      table,
      query: url.searchParams,
      body: init?.body ? JSON.parse(String(init.body)) : undefined,
    };
    backend.requests.push(request);
    const configured = backend.replies[`${request.method} ${table}`];
    if (!configured) throw new TypeError('fetch failed');
    const reply = typeof configured === 'function' ? configured(request) : configured;
    return new Response(JSON.stringify(reply.body), {
      status: reply.status,
      headers: { 'Content-Type': 'application/json' },
    });
  };
  return {
    backendClient: createClient('http://backend.test', 'anon-key', {
      auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
      global: { fetch: fakeFetch as typeof fetch },
    }),
  };
});

const SNIPPET_ROW = {
  id: 's1',
  title: 'Shared',
  description: null,
  folder_id: null,
  tags: ['t1', 't2'],
  is_favorite: null,
  is_shared: true,
  status: 'active',
  context: 'private notes',
  created_at: '2025-01-01T00:00:00.000Z',
  updated_at: '2025-01-02T00:00:00.000Z',
  user_id: 'owner',
};
const FRAGMENT_ROWS = [
  {
    id: 'f0',
    snippet_id: 's1',
    title: 'a',
    content: 'x',
    language: 'bash',
    order_index: 0,
    created_at: null,
    updated_at: null,
    user_id: 'owner',
  },
  {
    id: 'f1',
    snippet_id: 's1',
    title: 'b',
    content: 'y',
    language: 'go',
    order_index: 1,
    created_at: null,
    updated_at: null,
    user_id: 'owner',
  },
];
const TAG_ROWS = [
  { id: 't2', name: 'sql', color: 'bg-teal-200', user_id: 'owner' },
  { id: 't1', name: 'shell', color: 'bg-blue-200', user_id: 'owner' },
];
const NO_ROW = {
  status: 406,
  body: {
    code: 'PGRST116',
    message: 'JSON object requested, multiple (or no) rows returned',
    details: 'The result contains 0 rows',
    hint: null,
  },
};

const EXPECTED_SNIPPET = {
  id: 's1',
  title: 'Shared',
  description: '',
  folderId: '',
  tags: [
    { id: 't2', name: 'sql', color: 'bg-teal-200', userId: 'owner' },
    { id: 't1', name: 'shell', color: 'bg-blue-200', userId: 'owner' },
  ],
  fragments: [
    {
      id: 'f0',
      snippetId: 's1',
      title: 'a',
      content: 'x',
      language: 'bash',
      orderIndex: 0,
      createdAt: null,
      updatedAt: null,
    },
    {
      id: 'f1',
      snippetId: 's1',
      title: 'b',
      content: 'y',
      language: 'go',
      orderIndex: 1,
      createdAt: null,
      updatedAt: null,
    },
  ],
  isFavorite: false,
  isShared: true,
  status: 'active',
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-02T00:00:00.000Z',
};

describe('backend reads for the public page', () => {
  beforeEach(() => {
    backend.requests.length = 0;
    backend.replies = {
      'GET snippets': { status: 200, body: SNIPPET_ROW },
      'GET fragments': { status: 200, body: FRAGMENT_ROWS },
      'GET tags': { status: 200, body: TAG_ROWS },
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('reads a snippet with its fragments by position and its tags in the backend order, without context', async () => {
    expect(await fetchRemoteSnippet('s1')).toEqual(EXPECTED_SNIPPET);
    expect(backend.requests.map((r) => [r.method, r.table, Object.fromEntries(r.query)])).toEqual([
      ['GET', 'snippets', { select: '*', id: 'eq.s1' }],
      ['GET', 'fragments', { select: '*', snippet_id: 'eq.s1', order: 'order_index.asc' }],
      ['GET', 'tags', { select: '*', id: 'in.(t1,t2)' }],
    ]);
  });

  it('gives null for a snippet the visitor cannot read', async () => {
    backend.replies['GET snippets'] = NO_ROW;
    expect(await fetchRemoteSnippet('gone')).toBeNull();
    expect(console.error).not.toHaveBeenCalled();
  });

  it('fails with any other backend error', async () => {
    backend.replies['GET snippets'] = {
      status: 500,
      body: { code: 'XX000', message: 'internal error' },
    };
    await expect(fetchRemoteSnippet('s1')).rejects.toMatchObject({
      code: 'XX000',
      message: 'internal error',
    });
    expect(console.error).toHaveBeenCalledWith(
      'Error fetching snippet:',
      expect.objectContaining({ code: 'XX000' }),
    );
  });

  it('skips the tag read for a snippet without tags and tolerates a failed one', async () => {
    backend.replies['GET snippets'] = { status: 200, body: { ...SNIPPET_ROW, tags: [] } };
    expect((await fetchRemoteSnippet('s1'))?.tags).toEqual([]);
    expect(backend.requests.map((r) => r.table)).toEqual(['snippets', 'fragments']);

    backend.replies['GET snippets'] = { status: 200, body: SNIPPET_ROW };
    backend.replies['GET tags'] = { status: 500, body: { code: 'XX000', message: 'down' } };
    expect((await fetchRemoteSnippet('s1'))?.tags).toEqual([]);
    expect(console.error).not.toHaveBeenCalled();
  });

  it('fails when the fragments cannot be read', async () => {
    backend.replies['GET fragments'] = {
      status: 401,
      body: { code: '42501', message: 'permission denied for table fragments' },
    };
    await expect(fetchRemoteFragments('s1')).rejects.toMatchObject({ code: '42501' });
    expect(console.error).toHaveBeenCalledWith(
      'Error fetching fragments:',
      expect.objectContaining({ code: '42501' }),
    );
  });
});

describe('updateRemoteSnippet', () => {
  beforeEach(() => {
    backend.requests.length = 0;
    backend.replies = {
      'PATCH snippets': (request) => ({
        status: 200,
        body: { ...SNIPPET_ROW, ...(request.body as object) },
      }),
      'GET fragments': { status: 200, body: FRAGMENT_ROWS },
      'GET tags': { status: 200, body: TAG_ROWS },
    };
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('changes the given columns by id and reads the whole snippet back', async () => {
    expect(await updateRemoteSnippet('s1', { is_shared: false })).toEqual({
      ...EXPECTED_SNIPPET,
      isShared: false,
    });
    const [update] = backend.requests;
    expect(update).toMatchObject({
      method: 'PATCH',
      table: 'snippets',
      body: { is_shared: false },
    });
    expect(Object.fromEntries(update!.query)).toEqual({ id: 'eq.s1', select: '*' });
  });

  it.each([
    ['a row not on the backend yet', NO_ROW, 'PGRST116'],
    [
      'a refused change',
      {
        status: 403,
        body: { code: '42501', message: 'new row violates row-level security policy' },
      },
      '42501',
    ],
  ])('fails on %s', async (_case, reply, code) => {
    backend.replies['PATCH snippets'] = reply;
    await expect(updateRemoteSnippet('s1', { is_shared: true })).rejects.toMatchObject({ code });
    expect(console.error).toHaveBeenCalledWith(
      'Error updating snippet:',
      expect.objectContaining({ code }),
    );
    expect(backend.requests.map((r) => r.table)).toEqual(['snippets']);
  });

  it('fails when the backend cannot be reached', async () => {
    delete backend.replies['PATCH snippets'];
    await expect(updateRemoteSnippet('s1', { is_shared: true })).rejects.toMatchObject({
      message: expect.stringContaining('fetch failed'),
    });
  });
});
