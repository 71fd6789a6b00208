import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBackend } from './server';
import {
  seedUser,
  startTestBackend,
  temporaryFolder,
  type TestBackend,
} from './testSupport/harness';

const repositoryRoot = fileURLToPath(new URL('..', import.meta.url));

describe('cross-origin access', () => {
  let backend: TestBackend;
  beforeAll(async () => {
    backend = await startTestBackend();
  });
  afterAll(async () => {
    await backend.close();
  });

  const preflight = (
    target: string,
    origin: string,
    headers = 'authorization, apikey, content-type, x-client-info',
  ) =>
    fetch(`${backend.url}${target}`, {
      method: 'OPTIONS',
      headers: {
        Origin: origin,
        'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers': headers,
      },
    });

  it.each(['http://localhost:5173', 'http://127.0.0.1:4173', 'app://localhost'])(
    'lets the page at %s call the backend',
    async (origin) => {
      const response = await preflight('/rest/v1/snippets', origin);
      expect(response.status).toBe(204);
      expect(response.headers.get('access-control-allow-origin')).toBe(origin);
      const allowed = response.headers.get('access-control-allow-headers')!;
      for (const header of [
        'authorization',
        'apikey',
        'content-type',
        'x-client-info',
        'x-supabase-api-version',
        'prefer',
        'accept-profile',
        'content-profile',
        'x-user-agent',
      ]) {
        expect(allowed).toContain(header);
      }
      expect(response.headers.get('access-control-allow-methods')).toContain('PATCH');
      const answer = await fetch(`${backend.url}/auth/v1/health`, { headers: { Origin: origin } });
      expect(answer.headers.get('access-control-allow-origin')).toBe(origin);
      expect(answer.headers.get('access-control-expose-headers')).toContain(
        'X-Supabase-Api-Version',
      );
      expect(answer.headers.get('access-control-expose-headers')).toContain('Content-Range');
    },
  );

  it('gives other origins nothing on the backend, but lets anyone reach the sync service', async () => {
    const refused = await preflight('/rest/v1/snippets', 'https://evil.example');
    expect(refused.headers.get('access-control-allow-origin')).toBeNull();
    const sync = await preflight(
      '/sync/stream',
      'https://elsewhere.example',
      'authorization, content-type, x-user-agent',
    );
    expect(sync.headers.get('access-control-allow-origin')).toBe('*');
    expect(sync.headers.get('access-control-allow-headers')).toContain('x-user-agent');
  });

  it('sends the CORS header on redirects too', async () => {
    const response = await fetch(`${backend.url}/auth/v1/verify?token=x&type=signup`, {
      redirect: 'manual',
      headers: { Origin: 'http://localhost:5173' },
    });
    expect(response.status).toBe(303);
    expect(response.headers.get('access-control-allow-origin')).toBe('http://localhost:5173');
  });
});

describe('server options', () => {
  it('answers test controls only in test mode and listens on 127.0.0.1 only', async () => {
    const backend = await startBackend({ memory: true });
    expect(backend.url).toBe(`http://127.0.0.1:${backend.port}`);
    for (const control of ['outbox', 'analytics', 'rows/snippets']) {
      expect((await fetch(`${backend.url}/__test/${control}`)).status).toBe(404);
    }
    expect((await fetch(`${backend.url}/__test/reset`, { method: 'POST' })).status).toBe(404);
    await backend.close();
    await expect(startBackend({ memory: true, host: '0.0.0.0' as '127.0.0.1' })).rejects.toThrow(
      /127\.0\.0\.1/,
    );
  });

  it('publishes no update', async () => {
    const backend = await startBackend({ memory: true });
    expect((await fetch(`${backend.url}/updates/latest.json`)).status).toBe(204);
    await backend.close();
  });

  it('reports a taken port', async () => {
    const first = await startBackend({ memory: true });
    await expect(startBackend({ memory: true, port: first.port })).rejects.toThrow(/EADDRINUSE/);
    await first.close();
  });

  it('refuses an oversized test-control body with 413 and acts on none of it', async () => {
    const backend = await startTestBackend({ maxBodyBytes: 1024 });
    const large = JSON.stringify({ email: 'ada@example.com', password: 'x'.repeat(2048) });
    const declared = (control: string) =>
      fetch(`${backend.url}/__test/${control}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: large,
      });
    // Sent in pieces without a declared length, so the limit is found while reading.
    const streamed = (control: string) =>
      fetch(`${backend.url}/__test/${control}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: new ReadableStream({
          start(controller) {
            for (let i = 0; i < 4; i++)
              controller.enqueue(new TextEncoder().encode(' '.repeat(512)));
            controller.enqueue(new TextEncoder().encode(large));
            controller.close();
          },
        }),
        duplex: 'half',
      } as RequestInit);
    for (const send of [declared, streamed]) {
      for (const control of ['seed', 'fail-writes', 'oauth/github']) {
        const response = await send(control);
        expect({ control, status: response.status }).toEqual({ control, status: 413 });
        expect(await response.json()).toEqual({
          error: 'Request body is larger than the limit of 1024 bytes',
          message: 'Request body is larger than the limit of 1024 bytes',
        });
      }
    }
    expect(await backend.controls.rows('profiles')).toEqual([]);
    await backend.close();
  });

  it('resets everything from the test controls', async () => {
    const backend = await startTestBackend();
    await seedUser(backend, { email: 'ada@example.com', rows: { snippets: [{ id: 's1' }] } });
    await backend.controls.reset();
    expect(await backend.controls.rows('snippets')).toEqual([]);
    expect(await backend.controls.rows('profiles')).toEqual([]);
    expect(await backend.controls.outbox()).toEqual([]);
    const again = await seedUser(backend, { email: 'ada@example.com' });
    expect(again.user.email).toBe('ada@example.com');
    await backend.close();
  });
});

/** The stand-in's command line as the README's run command starts it. */
function runCli(args: string[]) {
  return spawn(process.execPath, ['--import', 'tsx', 'backend/main.ts', ...args], {
    cwd: repositoryRoot,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

describe('command line', () => {
  const data = temporaryFolder('tavrin-cli-');
  afterAll(() => data.remove());

  it('prints its address, keeps its secret in the data folder and stops cleanly on SIGTERM', async () => {
    const child = runCli(['--port', '0', '--data-dir', data.path]);
    let output = '';
    child.stdout.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
    const line = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no start line: ${output}`)), 20_000);
      child.stdout.on('data', () => {
        const match = /Tavrin AI is running at (http:\/\/127\.0\.0\.1:\d+\/)\n/.exec(output);
        if (match) {
          clearTimeout(timer);
          resolve(match[0]);
        }
      });
    });
    const url = /http:\/\/127\.0\.0\.1:\d+/.exec(line)![0];
    expect((await fetch(`${url}/auth/v1/health`)).status).toBe(200);
    const secretFile = path.join(data.path, 'jwt-secret');
    expect(fs.statSync(secretFile).mode & 0o777).toBe(0o600);
    expect(fs.existsSync(path.join(data.path, 'backend.sqlite'))).toBe(true);
    const exit = new Promise<number | null>((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    expect(await exit).toBe(0);
    expect(output).not.toContain(fs.readFileSync(secretFile, 'utf8').trim());
    expect(output.trim().split('\n')).toEqual([
      line.trim(),
      `Mails it sends (sign-up confirmations, password resets): ${url}/mailbox`,
      `Tavrin AI stopped; port ${new URL(url).port} is free again.`,
    ]);
  });

  it('stops with a message naming a damaged secret file, and keeps the file', async () => {
    const damaged = temporaryFolder('tavrin-cli-damaged-');
    try {
      const secretFile = path.join(damaged.path, 'jwt-secret');
      fs.writeFileSync(secretFile, 'half a secr', { mode: 0o600 });
      const child = runCli(['--port', '0', '--data-dir', damaged.path]);
      let output = '';
      child.stdout.on('data', (chunk: Buffer) => (output += chunk.toString()));
      child.stderr.on('data', (chunk: Buffer) => (output += chunk.toString()));
      expect(await new Promise((resolve) => child.once('exit', resolve))).toBe(1);
      expect(output.trim()).toMatch(/^Tavrin AI could not start: .*damaged/);
      expect(output).toContain(secretFile);
      expect(output).not.toContain('is running at');
      expect(fs.readFileSync(secretFile, 'utf8')).toBe('half a secr');
    } finally {
      damaged.remove();
    }
  });

  it('refuses bad arguments with a usage line', async () => {
    const child = runCli(['--port', 'abc']);
    let errors = '';
    child.stderr.on('data', (chunk: Buffer) => (errors += chunk.toString()));
    expect(await new Promise((resolve) => child.once('exit', resolve))).toBe(2);
    expect(errors).toContain('Usage:');
  });
});
