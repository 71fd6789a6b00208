import zlib from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { seedUser, startTestBackend, type TestBackend } from '../testSupport/harness';
import { connectRSocketSync } from '../testSupport/rsocketClient';
import { jsonNestingDepth, MAX_JSON_DEPTH } from './jsonLimits';

/** `levels` nested arrays around a number: a JSON text of exactly that depth. */
function nested(levels: number): string {
  return `${'['.repeat(levels)}1${']'.repeat(levels)}`;
}

const DEPTHS = [10, 512, 513, 5_000, 100_000];

interface Answer {
  status: number;
  body: unknown;
}

interface JsonPath {
  name: string;
  /** Levels the path's own body adds around the nested value. */
  wrapper: number;
  send(value: string): Promise<Answer>;
  /** The refusal in the path's own error shape. */
  refusal: unknown;
}

describe('JSON bodies nested deeper than the limit', () => {
  let backend: TestBackend;
  let token: string;
  let signUps = 0;
  beforeAll(async () => {
    backend = await startTestBackend();
    token = (await seedUser(backend, { email: 'ada@example.com' })).session.access_token;
  });
  afterAll(async () => {
    await backend.close();
  });

  const answer = async (response: Response): Promise<Answer> => {
    const text = await response.text();
    return { status: response.status, body: text ? (JSON.parse(text) as unknown) : null };
  };
  const post = (path: string, text: string, init: RequestInit & { token?: string } = {}) =>
    backend
      .api(path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: text,
        ...init,
      })
      .then(answer);
  const tooDeep = expect.stringContaining(`deeper than ${MAX_JSON_DEPTH} levels`);

  const paths: JsonPath[] = [
    {
      name: 'sign-up data',
      wrapper: 2,
      send: (value) =>
        post(
          '/auth/v1/signup',
          `{"email":"new${++signUps}@example.com","password":"correct horse","data":{"v":${value}}}`,
        ),
      refusal: { code: 'bad_json', error_code: 'bad_json', msg: tooDeep, message: tooDeep },
    },
    {
      name: 'user update data',
      wrapper: 2,
      send: (value) => post('/auth/v1/user', `{"data":{"v":${value}}}`, { method: 'PUT', token }),
      refusal: { code: 'bad_json', msg: tooDeep },
    },
    {
      name: 'REST snippet tags',
      wrapper: 2,
      send: (value) =>
        post('/rest/v1/snippets', `[{"title":"Deep","tags":${value}}]`, {
          token,
          headers: { 'Content-Type': 'application/json', Prefer: 'return=representation' },
        }),
      refusal: { code: 'PGRST102', message: 'Empty or invalid json', details: tooDeep },
    },
    {
      name: 'remote procedure arguments',
      wrapper: 1,
      send: (value) => post('/rest/v1/rpc/get_available_models', `{"v":${value}}`, { token }),
      refusal: { code: 'PGRST102', details: tooDeep },
    },
    {
      name: 'function context',
      wrapper: 1,
      send: (value) =>
        post('/functions/v1/generate-metadata', `{"fragments":[],"context":${value}}`, { token }),
      refusal: { error: tooDeep, message: tooDeep },
    },
    {
      name: 'sync stream request',
      wrapper: 2,
      send: (value) =>
        backend
          .api('/sync/stream', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json', Authorization: `Token ${token}` },
            body: `{"buckets":[${value}]}`,
            noApiKey: true,
          })
          .then(answer),
      refusal: { error: { code: 'PSYNC_S2002', status: 400, description: tooDeep } },
    },
    {
      name: 'web-socket sync stream request',
      wrapper: 2,
      async send(value) {
        const connection = await connectRSocketSync(backend.url, token);
        try {
          const { error } = await connection.stream({ rawText: `{"buckets":[${value}]}` });
          return { status: error ? 400 : 200, body: error?.message ?? null };
        } finally {
          connection.close();
        }
      },
      refusal: expect.stringMatching(/^\[PSYNC_S2002\] JSON nests deeper than 512 levels/),
    },
    {
      name: 'analytics batch',
      wrapper: 4,
      send: (value) =>
        post('/analytics/batch/', `{"batch":[{"event":"deep","properties":{"v":${value}}}]}`),
      refusal: { type: 'validation_error', detail: tooDeep },
    },
    {
      name: 'analytics batch, gzip',
      wrapper: 4,
      send: (value) =>
        backend
          .api('/analytics/batch/?compression=gzip-js', {
            method: 'POST',
            headers: { 'Content-Type': 'text/plain' },
            body: zlib.gzipSync(`{"batch":[{"event":"deep","properties":{"v":${value}}}]}`),
          })
          .then(answer),
      refusal: { type: 'validation_error', detail: tooDeep },
    },
    {
      name: 'test control seed rows',
      wrapper: 4,
      send: (value) =>
        post(
          '/__test/seed',
          `{"email":"ada@example.com","password":"correct horse","rows":{"snippets":[{"title":"Seeded","tags":${value}}]}}`,
        ),
      refusal: { error: tooDeep },
    },
  ];

  // Everything a refused request could have left behind.
  const stored = async () => ({
    snippets: await backend.controls.rows('snippets'),
    profiles: await backend.controls.rows('profiles'),
    outbox: await backend.controls.outbox(),
    analytics: await backend.controls.analytics(),
    user: await backend.api('/auth/v1/user', { token }).then((response) => response.json()),
  });

  describe.each(paths)('$name', (path) => {
    it.each(DEPTHS)('depth %i', async (depth) => {
      const text = nested(depth - path.wrapper);
      const before = await stored();
      const { status, body } = await path.send(text);
      if (depth <= MAX_JSON_DEPTH) {
        // Not refused for its depth: whatever the path answers such a value otherwise.
        expect(status).toBeLessThan(500);
        expect(JSON.stringify(body)).not.toContain('deeper than');
      } else {
        expect(status).toBe(400);
        expect(body).toMatchObject(path.refusal as object);
        expect(await stored()).toEqual(before);
      }
    });
  });

  it('reaches the handler with a body of exactly the limit', async () => {
    const { status, body } = await post(
      '/auth/v1/signup',
      `{"email":"limit@example.com","password":"correct horse","data":{"v":${nested(510)}}}`,
    );
    expect(status).toBe(200);
    expect(jsonNestingDepth(JSON.stringify(body))).toBeGreaterThanOrEqual(512);
  });
});

describe('jsonNestingDepth', () => {
  it.each([
    ['1', 0],
    ['[]', 1],
    ['{"a":[{"b":[]}]}', 4],
    ['["[[[[", "{{{"]', 1],
    ['["\\"[[["]', 1],
    ['[[1],[2,[3]]]', 3],
  ])('%s nests %i deep', (text, depth) => {
    expect(jsonNestingDepth(text)).toBe(depth);
  });
});
