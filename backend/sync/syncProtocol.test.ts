import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { eventually, seedUser, startTestBackend, type TestBackend } from '../testSupport/harness';

type Line = Record<string, Record<string, unknown> | number>;

/** Reads NDJSON lines of a sync stream until `enough` says so, then hangs up. */
async function readLines(
  backend: TestBackend,
  init: { token?: string; body?: unknown; scheme?: string },
  enough: (lines: Line[]) => boolean,
): Promise<Line[]> {
  const controller = new AbortController();
  const response = await fetch(`${backend.url}/sync/stream`, {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      ...(init.token ? { Authorization: `${init.scheme ?? 'Token'} ${init.token}` } : {}),
    },
    body: JSON.stringify(init.body ?? { buckets: [], client_id: 'c1', raw_data: true }),
    signal: controller.signal,
  });
  expect(response.status).toBe(200);
  expect(response.headers.get('content-type')).toBe('application/x-ndjson');
  const reader = response.body!.getReader();
  const decoder = new TextDecoder();
  const lines: Line[] = [];
  let buffer = '';
  while (!enough(lines)) {
    const { value, done } = await reader.read();
    if (done) break;
    buffer += decoder.decode(value, { stream: true });
    let newline: number;
    while ((newline = buffer.indexOf('\n')) >= 0) {
      lines.push(JSON.parse(buffer.slice(0, newline)));
      buffer = buffer.slice(newline + 1);
    }
  }
  controller.abort();
  return lines;
}

const completes = (count: number) => (lines: Line[]) =>
  lines.filter((line) => 'checkpoint_complete' in line).length >= count;

describe('sync protocol', () => {
  let backend: TestBackend;
  beforeEach(async () => {
    backend = await startTestBackend({ syncKeepaliveMs: 200 });
  });
  afterEach(async () => {
    await backend.close();
  });

  it('sends a checkpoint whose checksum is the 32-bit sum of every op, in chunks, then diffs', async () => {
    // More rows than one data line carries (1,000 operations), so the ops come in two chunks.
    const snippets = Array.from({ length: 1030 }, (_, i) => ({
      id: `s${i}`,
      title: `Snippet ${i}`,
    }));
    const { session, user } = await seedUser(backend, {
      email: 'ada@example.com',
      rows: { snippets },
    });
    // Two changes to one row: the older op becomes a MOVE but keeps counting in the checksum.
    await backend.api('/rest/v1/snippets?id=eq.s0', {
      method: 'PATCH',
      token: session.access_token,
      body: JSON.stringify({ title: 'v2' }),
      headers: { 'Content-Type': 'application/json' },
    });

    const lines = await readLines(backend, { token: session.access_token }, completes(1));
    const checkpoint = lines.find((line) => 'checkpoint' in line)!.checkpoint as {
      last_op_id: string;
      buckets: { bucket: string; checksum: number; count: number }[];
    };
    expect(checkpoint.buckets).toHaveLength(1);
    const bucket = checkpoint.buckets[0]!;
    expect(bucket.bucket).toBe(`user_data["${user.id}"]`);
    const data = lines
      .filter((line) => 'data' in line)
      .map(
        (line) =>
          line.data as {
            has_more: boolean;
            data: { op: string; op_id: string; checksum: number; data: string | null }[];
          },
      );
    expect(data.length).toBeGreaterThan(1);
    expect(data.slice(0, -1).every((chunk) => chunk.has_more)).toBe(true);
    expect(data.at(-1)!.has_more).toBe(false);
    const ops = data.flatMap((chunk) => chunk.data);
    expect(ops.length).toBe(bucket.count);
    expect(ops.reduce((sum, op) => (sum + op.checksum) >>> 0, 0)).toBe(bucket.checksum);
    expect(
      ops.every((op) => Number.isInteger(op.checksum) && op.checksum >= 0 && op.checksum < 2 ** 32),
    ).toBe(true);
    const ids = ops.map((op) => Number(op.op_id));
    expect(ids).toEqual([...ids].sort((a, b) => a - b));
    expect(ops.filter((op) => op.op === 'MOVE')).toHaveLength(1);
    const puts = ops.filter((op) => op.op === 'PUT' && op.data?.includes('"title":"v2"'));
    expect(puts).toHaveLength(1);
    expect(JSON.parse(puts[0]!.data!)).not.toHaveProperty('id');
  });

  it('keeps data lines near a megabyte however large the rows', async () => {
    const fragments = [0, 1, 2].map((n) => ({
      id: `f${n}`,
      snippet_id: 's',
      content: 'x'.repeat(600 * 1024),
    }));
    const { session } = await seedUser(backend, { email: 'big@example.com', rows: { fragments } });
    const lines = await readLines(backend, { token: session.access_token }, completes(1));
    const data = lines
      .filter((line) => 'data' in line)
      .map((line) => line.data as { data: unknown[] });
    expect(data.length).toBeGreaterThanOrEqual(2);
    expect(data.every((chunk) => JSON.stringify(chunk).length < 1.3 * 1024 * 1024)).toBe(true);
    expect(data.flatMap((chunk) => chunk.data)).toHaveLength(4);
  });

  it('pushes a diff with the new write checkpoint when the client asks for one', async () => {
    const { session } = await seedUser(backend, { email: 'bea@example.com' });
    const stream = readLines(
      backend,
      { token: session.access_token, body: { buckets: [], client_id: 'client-a' } },
      (lines) => lines.some((line) => 'checkpoint_diff' in line),
    );
    // The diff goes to the streams open at the write checkpoint: this one must be among them.
    await eventually(
      () => backend.controls.syncStreams(),
      (streams) => streams.length === 1,
    );
    const first = await backend.api('/write-checkpoint2.json?client_id=client-a', {
      headers: { Authorization: `Token ${session.access_token}` },
    });
    expect(await first.json()).toEqual({ data: { write_checkpoint: '1' } });
    const lines = await stream;
    const diff = lines.find((line) => 'checkpoint_diff' in line)!.checkpoint_diff as Record<
      string,
      unknown
    >;
    expect(diff.write_checkpoint).toBe('1');
    // Numbers keep increasing per user and client.
    const second = await backend.api('/write-checkpoint2.json?client_id=client-a', {
      headers: { Authorization: `Bearer ${session.access_token}` },
    });
    expect(await second.json()).toEqual({ data: { write_checkpoint: '2' } });
    const other = await backend.api('/write-checkpoint2.json?client_id=client-b', {
      headers: { Authorization: `Token ${session.access_token}` },
    });
    expect(await other.json()).toEqual({ data: { write_checkpoint: '1' } });
  });

  it("never streams another user's rows", async () => {
    const ada = await seedUser(backend, {
      email: 'ada@example.com',
      rows: { snippets: [{ id: 'a1', title: 'Ada only' }] },
    });
    const bea = await seedUser(backend, {
      email: 'bea@example.com',
      rows: { snippets: [{ id: 'b1', title: 'Bea only' }] },
    });
    // Bea asks for Ada's bucket by name: she still gets only her own.
    const lines = await readLines(
      backend,
      {
        token: bea.session.access_token,
        body: { buckets: [{ name: `user_data["${ada.user.id}"]`, after: '0' }] },
      },
      completes(1),
    );
    const text = JSON.stringify(lines);
    expect(text).toContain('Bea only');
    expect(text).not.toContain('Ada only');
    expect(text).not.toContain(ada.user.id);
  });

  it('tells the client to renew its token when the token runs out, and keeps the stream alive meanwhile', async () => {
    const { user } = await seedUser(backend, { email: 'cy@example.com' });
    const { access_token } = await backend.controls.token({
      user_id: user.id,
      expires_in: 2,
    });
    const started = Date.now();
    const lines = await readLines(backend, { token: access_token }, (all) =>
      all.some((line) => line.token_expires_in === 0),
    );
    expect(Date.now() - started).toBeGreaterThanOrEqual(1000);
    const keepalives = lines.filter(
      (line) => typeof line.token_expires_in === 'number' && line.token_expires_in > 0,
    );
    expect(keepalives.length).toBeGreaterThanOrEqual(2);
    expect(lines.at(-1)).toEqual({ token_expires_in: 0 });
  });

  it.each([
    ['no credential', {}],
    ['a malformed credential', { Authorization: 'Token not-a-jwt' }],
    ['the public client key', { Authorization: 'Token anon' }],
  ])('refuses a stream with %s', async (_case, headers) => {
    const response = await fetch(`${backend.url}/sync/stream`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...headers },
      body: '{}',
    });
    expect(response.status).toBe(401);
    expect(await response.json()).toMatchObject({ error: { status: 401 } });
  });

  it('refuses expired and forged tokens, and malformed requests', async () => {
    const { user, session } = await seedUser(backend, { email: 'dee@example.com' });
    const expired = await backend.controls.token({
      user_id: user.id,
      expires_in: -10,
    });
    const other = await startTestBackend();
    const foreign = await seedUser(other, { email: 'dee@example.com' });
    await other.close();
    for (const token of [expired.access_token, foreign.session.access_token]) {
      const response = await fetch(`${backend.url}/sync/stream`, {
        method: 'POST',
        headers: { Authorization: `Token ${token}` },
        body: '{}',
      });
      expect(response.status).toBe(401);
    }
    const malformed = await fetch(`${backend.url}/sync/stream`, {
      method: 'POST',
      headers: { Authorization: `Token ${session.access_token}` },
      body: '{"buckets": [{"name": "x", "after": "abc"}]}',
    });
    expect(malformed.status).toBe(400);
    const badJson = await fetch(`${backend.url}/sync/stream`, {
      method: 'POST',
      headers: { Authorization: `Token ${session.access_token}` },
      body: '{"buckets": [',
    });
    expect(badJson.status).toBe(400);
    const noClient = await backend.api('/write-checkpoint2.json', {
      headers: { Authorization: `Token ${session.access_token}` },
    });
    expect(noClient.status).toBe(400);
    const anonymous = await backend.api('/write-checkpoint2.json?client_id=x');
    expect(anonymous.status).toBe(401);
  });
});
