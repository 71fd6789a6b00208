import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  seedUser,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../testSupport/harness';

describe('REST tables with the real backend client', () => {
  let backend: TestBackend;
  let ada: SeededUser;
  let db: SupabaseClient;

  async function signedIn(seeded: SeededUser): Promise<SupabaseClient> {
    const client = backendClient(backend.url);
    await client.auth.setSession({
      access_token: seeded.session.access_token,
      refresh_token: seeded.session.refresh_token,
    });
    return client;
  }

  const rows = <T = Record<string, unknown>>(table: string) => backend.controls.rows<T>(table);

  beforeEach(async () => {
    backend = await startTestBackend();
    ada = await seedUser(backend, { email: 'ada@example.com' });
    db = await signedIn(ada);
  });
  afterEach(async () => {
    await backend.close();
  });

  it('takes the connector uploads: upsert by id, update by id, delete by id', async () => {
    const snippet = {
      id: 's1',
      title: 'One',
      description: '',
      folder_id: null,
      tags: ['t1', 't2'],
      status: 'active',
      is_favorite: 0,
      is_shared: 0,
    };
    const inserted = await db.from('snippets').upsert(snippet);
    expect(inserted).toMatchObject({ error: null, status: 201 });
    const [stored] = await rows('snippets');
    // The owner comes from the token; flags sent as 0/1 read back as booleans; tags stay a list.
    expect(stored).toMatchObject({
      id: 's1',
      user_id: ada.user.id,
      tags: ['t1', 't2'],
      is_favorite: false,
      is_shared: false,
    });

    expect((await db.from('snippets').upsert({ id: 's1', title: 'Overwritten' })).error).toBeNull();
    expect((await rows<{ title: string; tags: string[] }>('snippets'))[0]).toMatchObject({
      title: 'Overwritten',
      tags: ['t1', 't2'],
    });

    const patched = await db.from('snippets').update({ is_favorite: 1, tags: [] }).eq('id', 's1');
    expect(patched).toMatchObject({ error: null, status: 204 });
    const shared = await db
      .from('snippets')
      .update({ is_shared: true })
      .eq('id', 's1')
      .select()
      .single();
    expect(shared.error).toBeNull();
    expect(shared.data).toMatchObject({ id: 's1', is_shared: true, is_favorite: true, tags: [] });

    expect((await db.from('snippets').delete().eq('id', 's1')).status).toBe(204);
    expect(await rows('snippets')).toEqual([]);
  });

  it('reads single rows, filtered and ordered lists, and lists by id', async () => {
    await db.from('snippets').insert({ id: 's1', title: 'One' });
    await db.from('fragments').insert([
      { id: 'f2', snippet_id: 's1', title: 'second', order_index: 1, user_id: ada.user.id },
      { id: 'f1', snippet_id: 's1', title: 'first', order_index: 0, user_id: ada.user.id },
      { id: 'f3', snippet_id: 'other', title: 'elsewhere', order_index: 0, user_id: ada.user.id },
    ]);
    await db.from('tags').insert([
      { id: 'plain', name: 'a', color: 'bg-blue-200' },
      { id: 'with,comma', name: 'b', color: 'bg-pink-200' },
      { id: 'skipped', name: 'c', color: 'bg-pink-200' },
    ]);

    const one = await db.from('snippets').select('*').eq('id', 's1').single();
    expect(one.data).toMatchObject({ id: 's1', title: 'One', status: 'active', tags: [] });
    const none = await db.from('snippets').select('*').eq('id', 'missing').single();
    expect(none.status).toBe(406);
    expect(none.error).toMatchObject({
      code: 'PGRST116',
      details: 'The result contains 0 rows',
      message: 'Cannot coerce the result to a single JSON object',
    });
    expect(
      (await db.from('snippets').select('*').eq('id', 'missing').maybeSingle()).data,
    ).toBeNull();

    const fragments = await db
      .from('fragments')
      .select('*')
      .eq('snippet_id', 's1')
      .order('order_index', { ascending: true });
    expect(fragments.data!.map((row) => row.id)).toEqual(['f1', 'f2']);
    const descending = await db
      .from('fragments')
      .select('id, title')
      .order('order_index', { ascending: false })
      .order('id');
    expect(descending.data).toEqual([
      { id: 'f2', title: 'second' },
      { id: 'f1', title: 'first' },
      { id: 'f3', title: 'elsewhere' },
    ]);
    const tags = await db.from('tags').select('*').in('id', ['plain', 'with,comma']);
    expect(tags.data!.map((row) => row.id).sort()).toEqual(['plain', 'with,comma']);
    const counted = await db.from('tags').select('*', { count: 'exact' }).range(0, 0);
    expect(counted).toMatchObject({ count: 3 });
    expect(counted.data).toHaveLength(1);
  });

  it('keeps the settings row per user, upserted on user_id with only the given columns changed', async () => {
    const read = () =>
      db.from('user_settings').select('*').eq('user_id', ada.user.id).maybeSingle();
    expect((await read()).data).toBeNull();
    const first = await db
      .from('user_settings')
      .upsert(
        { user_id: ada.user.id, code_font_size: 16, updated_at: '2025-01-31T09:05:07.123Z' },
        { onConflict: 'user_id' },
      );
    expect(first.error).toBeNull();
    await db
      .from('user_settings')
      .upsert(
        { user_id: ada.user.id, lowercase_tags: false, updated_at: new Date().toISOString() },
        { onConflict: 'user_id' },
      );
    const row = (await read()).data!;
    expect(row).toMatchObject({
      user_id: ada.user.id,
      code_font_size: 16,
      lowercase_tags: false,
      default_language: null,
      tag_delimiter: null,
    });
    expect(await rows('user_settings')).toHaveLength(1);
    const wrongTarget = await db
      .from('user_settings')
      .upsert({ user_id: ada.user.id }, { onConflict: 'tag_delimiter' });
    expect(wrongTarget.error).toMatchObject({ code: '42P10' });
  });

  it("keeps every table's rows to their owner", async () => {
    const bea = await seedUser(backend, { email: 'bea@example.com' });
    const other = await signedIn(bea);
    const adaRows: Record<string, Record<string, unknown>> = {
      snippets: { id: 'as', title: 'Ada' },
      fragments: { id: 'af', snippet_id: 'as', title: 'Ada', user_id: ada.user.id },
      folders: { id: 'afo', name: 'Ada', user_id: ada.user.id },
      tags: { id: 'at', name: 'ada', color: 'bg-blue-200', user_id: ada.user.id },
      user_settings: { id: 'aus', user_id: ada.user.id, code_font_size: 18 },
      api_usage: {
        id: 'aau',
        user_id: ada.user.id,
        provider: 'openai',
        model_id: 'gpt-4o-mini',
        usage_date: '2025-01-31',
      },
    };
    for (const [table, row] of Object.entries(adaRows)) {
      expect((await db.from(table).insert(row)).error).toBeNull();
    }
    adaRows.profiles = { id: ada.user.id };
    const textColumn: Record<string, string> = {
      snippets: 'title',
      fragments: 'title',
      folders: 'name',
      tags: 'name',
      user_settings: 'tag_delimiter',
      api_usage: 'provider',
      profiles: 'first_name',
    };
    for (const [table, row] of Object.entries(adaRows)) {
      const id = String(row.id);
      expect((await other.from(table).select('*')).data!.map((r) => r.id)).not.toContain(id);
      expect((await other.from(table).select('*').eq('id', id).single()).error).toMatchObject({
        code: 'PGRST116',
      });
      const update = await other
        .from(table)
        .update({ [textColumn[table]!]: 'HACKED' })
        .eq('id', id)
        .select()
        .single();
      expect(update.error).toMatchObject({ code: 'PGRST116' });
      expect((await other.from(table).delete().eq('id', id)).error).toBeNull();
      const takeover = await other.from(table).upsert({ ...row, user_id: undefined });
      expect(takeover.error).toMatchObject({ code: '42501' });
      expect(takeover.status).toBe(403);
    }
    const forged = await other
      .from('snippets')
      .insert({ id: 'planted', title: 'x', user_id: ada.user.id });
    expect(forged.error).toMatchObject({
      code: '42501',
      message: 'new row violates row-level security policy for table "snippets"',
    });
    const moved = await db.from('snippets').update({ user_id: bea.user.id }).eq('id', 'as');
    expect(moved.error).toMatchObject({ code: '42501' });
    // Ada's rows are all still there and unchanged.
    for (const [table, row] of Object.entries(adaRows)) {
      const stored = (await rows<Record<string, unknown>>(table)).find((r) => r.id === row.id);
      expect(stored, table).toBeDefined();
      expect(stored![textColumn[table]!], table).not.toBe('HACKED');
    }
    expect((await rows('snippets')).map((r) => r.id)).toEqual(['as']);
  });

  it('lets anyone read a shared snippet with its fragments and tags, and nothing unshared', async () => {
    await db.from('tags').insert([
      { id: 'ta', name: 'shown', color: 'bg-blue-200' },
      { id: 'tb', name: 'private', color: 'bg-blue-200' },
    ]);
    await db.from('snippets').insert([
      { id: 'pub', title: 'Public', tags: ['ta'], is_shared: true },
      { id: 'priv', title: 'Private', tags: ['tb'], is_shared: false },
    ]);
    await db.from('fragments').insert([
      { id: 'fp', snippet_id: 'pub', title: 'code', order_index: 0, user_id: ada.user.id },
      { id: 'fq', snippet_id: 'priv', title: 'hidden', order_index: 0, user_id: ada.user.id },
    ]);
    const bea = await seedUser(backend, { email: 'bea@example.com' });
    // Bea may not slip a fragment of her own into Ada's shared snippet's public page.
    await (
      await signedIn(bea)
    )
      .from('fragments')
      .insert({ id: 'fb', snippet_id: 'pub', title: 'planted', user_id: bea.user.id });

    const visitor = backendClient(backend.url);
    const snippet = await visitor.from('snippets').select('*').eq('id', 'pub').single();
    expect(snippet.data).toMatchObject({ id: 'pub', is_shared: true, tags: ['ta'] });
    const fragments = await visitor
      .from('fragments')
      .select('*')
      .eq('snippet_id', 'pub')
      .order('order_index');
    expect(fragments.data!.map((row) => row.id)).toEqual(['fp']);
    const tags = await visitor.from('tags').select('*').in('id', ['ta', 'tb']);
    expect(tags.data!.map((row) => row.id)).toEqual(['ta']);
    expect(
      (await visitor.from('snippets').select('*').eq('id', 'priv').single()).error,
    ).toMatchObject({ code: 'PGRST116' });
    expect((await visitor.from('fragments').select('*').eq('snippet_id', 'priv')).data).toEqual([]);
    const write = await visitor.from('snippets').insert({ id: 'anon', title: 'x' });
    expect(write.error).toMatchObject({ code: '42501' });
    expect(write.status).toBe(401);
    expect(
      (await visitor.from('snippets').update({ title: 'defaced' }).eq('id', 'pub')).error,
    ).toBeNull();
    expect(
      (await rows<{ id: string; title: string }>('snippets')).find((r) => r.id === 'pub')!.title,
    ).toBe('Public');
  });

  it.each<[string, string, Record<string, unknown>, string, number]>([
    ['a duplicate id', 'snippets', { id: 'dup', title: 'again' }, '23505', 409],
    ['a missing required value', 'fragments', { id: 'f', snippet_id: null }, '23502', 400],
    [
      'a malformed integer',
      'fragments',
      { id: 'f', snippet_id: 's', order_index: 'abc' },
      '22P02',
      400,
    ],
    ['a malformed boolean', 'snippets', { id: 'b', is_favorite: 2 }, '22P02', 400],
    ['tags that are not a list', 'snippets', { id: 'b', tags: 'x,y' }, '22P02', 400],
    ['a malformed timestamp', 'snippets', { id: 'b', created_at: 'yesterday' }, '22007', 400],
    ['an unknown status', 'snippets', { id: 'b', status: 'archived' }, '23514', 400],
    ['an unknown column', 'snippets', { id: 'b', colour: 'red' }, 'PGRST204', 400],
    [
      'an integer out of range',
      'fragments',
      { id: 'f', snippet_id: 's', order_index: 2 ** 40 },
      '22003',
      400,
    ],
  ])('refuses %s with its code and writes nothing', async (_case, table, row, code, status) => {
    await db.from('snippets').insert({ id: 'dup', title: 'first' });
    const before = JSON.stringify([await rows('snippets'), await rows('fragments')]);
    const result = await db.from(table).insert(row);
    expect(result.error).toMatchObject({ code });
    expect(result.status).toBe(status);
    expect(JSON.stringify([await rows('snippets'), await rows('fragments')])).toBe(before);
  });

  it('writes a bulk insert completely or not at all', async () => {
    const result = await db.from('tags').insert([
      { id: 'ok1', name: 'fine' },
      { id: 'ok2', name: null },
    ]);
    expect(result.error).toMatchObject({ code: '23502' });
    expect(await rows('tags')).toEqual([]);
  });

  it('refuses bad requests with clear errors', async () => {
    const token = ada.session.access_token;
    const cases: [
      string,
      RequestInit & { token?: string; noApiKey?: boolean },
      number,
      Record<string, unknown>,
    ][] = [
      ['/rest/v1/nope?select=*', { token }, 404, { code: 'PGRST205' }],
      ['/rest/v1/snippets?title=like', { token }, 400, { code: 'PGRST100' }],
      ['/rest/v1/snippets?title=between.1', { token }, 400, { code: 'PGRST100' }],
      ['/rest/v1/snippets?colour=eq.red', { token }, 400, { code: '42703' }],
      ['/rest/v1/snippets?select=id,colour', { token }, 400, { code: '42703' }],
      ['/rest/v1/fragments?order_index=eq.abc', { token }, 400, { code: '22P02' }],
      ['/rest/v1/snippets?order=title.sideways', { token }, 400, { code: 'PGRST100' }],
      ['/rest/v1/snippets?limit=ten', { token }, 400, { code: 'PGRST100' }],
      ['/rest/v1/snippets?or=(id.eq.1,id.eq.2)', { token }, 400, { code: 'PGRST100' }],
      [
        '/rest/v1/snippets',
        {
          token,
          method: 'POST',
          body: '{"id": "x",',
          headers: { 'Content-Type': 'application/json' },
        },
        400,
        { code: 'PGRST102' },
      ],
      [
        '/rest/v1/snippets',
        { token, method: 'POST', body: '"text"', headers: { 'Content-Type': 'application/json' } },
        400,
        { code: 'PGRST102' },
      ],
      [
        '/rest/v1/snippets',
        {
          token,
          method: 'PATCH',
          body: '{"title":"all"}',
          headers: { 'Content-Type': 'application/json' },
        },
        400,
        { code: '21000' },
      ],
      ['/rest/v1/snippets', { token, method: 'DELETE' }, 400, { code: '21000' }],
      ['/rest/v1/snippets', { token, headers: { Accept: 'text/csv' } }, 406, { code: 'PGRST107' }],
      ['/rest/v1/snippets', { noApiKey: true }, 401, { message: 'Invalid API key' }],
      ['/rest/v1/rpc/nope', { token, method: 'POST', body: '{}' }, 404, { code: 'PGRST202' }],
    ];
    for (const [path, init, status, body] of cases) {
      const response = await backend.api(path, init);
      expect(response.status, path).toBe(status);
      expect(await response.json(), path).toMatchObject(body);
    }
    const big = await backend.api('/rest/v1/fragments', {
      token,
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ id: 'big', snippet_id: 's', content: 'x'.repeat(6 * 1024 * 1024) }),
    });
    expect(big.status).toBe(413);
    expect(await rows('fragments')).toEqual([]);
  });

  it('refuses expired and forged tokens', async () => {
    const expired = await backend.controls.token({
      user_id: ada.user.id,
      expires_in: -1,
    });
    const late = await backend.api('/rest/v1/snippets', { token: expired.access_token });
    expect(late.status).toBe(401);
    expect(await late.json()).toMatchObject({ code: 'PGRST303', message: 'JWT expired' });
    const other = await startTestBackend();
    const foreign = await seedUser(other, { email: 'ada@example.com' });
    await other.close();
    const forged = await backend.api('/rest/v1/snippets', {
      token: foreign.session.access_token,
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"id":"x"}',
    });
    expect(forged.status).toBe(401);
    expect(await forged.json()).toMatchObject({ code: 'PGRST301' });
    expect(await rows('snippets')).toEqual([]);
  });

  it('fails the next writes as the test controls ask', async () => {
    await backend.controls.failWrites({
      count: 1,
      skip: 1,
      code: '23505',
      message: 'duplicate key value',
    });
    expect((await db.from('tags').insert({ id: 't1', name: 'one' })).error).toBeNull();
    const failed = await db.from('tags').insert({ id: 't2', name: 'two' });
    expect(failed.error).toMatchObject({ code: '23505', message: 'duplicate key value' });
    expect(failed.status).toBe(409);
    expect((await db.from('tags').insert({ id: 't3', name: 'three' })).error).toBeNull();

    await backend.controls.failWrites({ count: 1, network: true });
    const dropped = await db.from('tags').insert({ id: 't4', name: 'four' });
    expect(dropped.status).toBe(0);
    expect(dropped.error).toMatchObject({ code: '' });
    expect((await rows<{ id: string }>('tags')).map((row) => row.id)).toEqual(['t1', 't3']);
  });
});

describe('remote procedures', () => {
  let backend: TestBackend;
  beforeEach(async () => {
    backend = await startTestBackend();
  });
  afterEach(async () => {
    await backend.close();
  });

  it('hands out the model catalogue with one default per role', async () => {
    const { data, error } = await backendClient(backend.url).rpc('get_available_models');
    expect(error).toBeNull();
    const models = data as Record<string, unknown>[];
    expect(new Set(models.map((model) => model.provider))).toEqual(
      new Set(['openai', 'anthropic', 'google', 'perplexity', 'fireworks']),
    );
    for (const flag of [
      'is_code_generation_default',
      'is_metadata_generation_default',
      'is_chat_generation_default',
    ]) {
      expect(
        models.filter((model) => model[flag] === true),
        flag,
      ).toHaveLength(1);
    }
    for (const provider of new Set(models.map((model) => model.provider))) {
      expect(
        models.filter((model) => model.provider === provider && model.is_provider_default),
      ).toHaveLength(1);
    }
    for (const model of models) {
      expect(Object.keys(model).sort()).toEqual([
        'display_name',
        'is_chat_generation_default',
        'is_code_generation_default',
        'is_metadata_generation_default',
        'is_provider_default',
        'model_id',
        'provider',
      ]);
    }
  });

  it("deletes only the caller's data, and only for a signed-in caller", async () => {
    const ada = await seedUser(backend, {
      email: 'ada@example.com',
      rows: {
        snippets: [{ id: 'a1' }],
        fragments: [{ id: 'af', snippet_id: 'a1' }],
        user_settings: [{ code_font_size: 12 }],
      },
    });
    await seedUser(backend, { email: 'bea@example.com', rows: { snippets: [{ id: 'b1' }] } });
    const anonymous = await backendClient(backend.url).rpc('delete_user_account');
    expect(anonymous.error).toMatchObject({ code: '42501' });
    const client = backendClient(backend.url);
    await client.auth.setSession({
      access_token: ada.session.access_token,
      refresh_token: ada.session.refresh_token,
    });
    const { data, error } = await client.rpc('delete_user_account');
    expect(error).toBeNull();
    expect(data).toMatchObject({ success: true, message: expect.any(String) });
    expect((await backend.controls.rows<{ id: string }>('snippets')).map((row) => row.id)).toEqual([
      'b1',
    ]);
    expect(await backend.controls.rows('fragments')).toEqual([]);
    expect(await backend.controls.rows('user_settings')).toEqual([]);
  });

  it('runs procedures only for POST', async () => {
    const bea = await seedUser(backend, {
      email: 'bea@example.com',
      rows: { snippets: [{ id: 'b1' }] },
    });
    const token = bea.session.access_token;
    for (const method of ['GET', 'HEAD', 'PUT', 'PATCH', 'DELETE']) {
      for (const name of ['delete_user_account', 'get_available_models']) {
        const response = await backend.api(`/rest/v1/rpc/${name}`, { token, method });
        expect({ method, name, status: response.status }).toEqual({ method, name, status: 405 });
        expect(response.headers.get('allow')).toBe('POST');
        if (method !== 'HEAD')
          expect(await response.json()).toMatchObject({
            code: 'PGRST101',
            message: 'Only POST is allowed for this function',
          });
      }
    }
    expect(await backend.controls.rows('snippets')).toEqual([
      expect.objectContaining({ id: 'b1' }),
    ]);
    // The client library's own GET form is refused the same way.
    const client = backendClient(backend.url);
    await client.auth.setSession({ access_token: token, refresh_token: bea.session.refresh_token });
    const viaGet = await client.rpc('delete_user_account', {}, { get: true });
    expect(viaGet.error).toMatchObject({ code: 'PGRST101' });
    expect(await backend.controls.rows('snippets')).toHaveLength(1);
  });
});
