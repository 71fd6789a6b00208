import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  backendClient,
  seedUser,
  startTestBackend,
  type TestBackend,
} from '../testSupport/harness';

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
