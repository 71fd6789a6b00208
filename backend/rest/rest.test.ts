import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { SeededUser, TestBackend } from '../testSupport/harness';
import { openRestTables } from './testSupport/restTables';

describe('REST tables with the real backend client', () => {
  let backend: TestBackend;
  let ada: SeededUser;
  let db: SupabaseClient;
  const rows = <T = Record<string, unknown>>(table: string) => backend.controls.rows<T>(table);

  beforeEach(async () => {
    ({ backend, ada, db } = await openRestTables());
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
