import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  seedUser,
  signedInClient,
  startTestBackend,
  type SeededUser,
  type TestBackend,
} from '../testSupport/harness';
import { openRestTables } from './testSupport/restTables';

describe('REST tables with the real backend client', () => {
  let backend: TestBackend;
  let ada: SeededUser;
  let db: SupabaseClient;
  const signedIn = (seeded: SeededUser) => signedInClient(backend, seeded);
  const rows = <T = Record<string, unknown>>(table: string) => backend.controls.rows<T>(table);

  beforeEach(async () => {
    ({ backend, ada, db } = await openRestTables());
  });
  afterEach(async () => {
    await backend.close();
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
});
