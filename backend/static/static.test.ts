import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startTestBackend, temporaryFolder, type TestBackend } from '../testSupport/harness';

/** Sends a request line as written, without the URL normalisation that fetch applies. */
function rawGet(port: number, target: string): Promise<{ status: number; body: string }> {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => {
      socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
    });
    let data = '';
    socket.on('data', (chunk) => (data += chunk.toString('latin1')));
    socket.on('end', () =>
      resolve({
        status: Number(data.split(' ')[1]),
        body: data.slice(data.indexOf('\r\n\r\n') + 4),
      }),
    );
    socket.on('error', reject);
  });
}

describe('the web application and the emoji data', () => {
  const root = temporaryFolder('tavrin-web-');
  const outside = temporaryFolder('tavrin-outside-');
  let backend: TestBackend;

  beforeAll(async () => {
    fs.mkdirSync(path.join(root.path, 'assets'));
    fs.writeFileSync(path.join(root.path, 'index.html'), '<!doctype html><div id="root"></div>');
    fs.writeFileSync(path.join(root.path, 'assets', 'main-abc123.js'), 'console.log(1)');
    fs.writeFileSync(
      path.join(root.path, 'assets', 'wa-sqlite-async.wasm'),
      Buffer.from([0, 97, 115, 109]),
    );
    fs.writeFileSync(path.join(root.path, 'tavrin-ai-box.png'), Buffer.from([137, 80, 78, 71]));
    fs.writeFileSync(path.join(outside.path, 'secret.txt'), 'do not serve');
    backend = await startTestBackend({ webRoot: root.path });
  });
  afterAll(async () => {
    await backend.close();
    root.remove();
    outside.remove();
  });

  it.each([
    [
      '/assets/main-abc123.js',
      'text/javascript; charset=utf-8',
      'public, max-age=31536000, immutable',
    ],
    ['/assets/wa-sqlite-async.wasm', 'application/wasm', 'public, max-age=31536000, immutable'],
    ['/tavrin-ai-box.png', 'image/png', 'no-cache'],
  ])('serves %s as %s', async (file, type, cache) => {
    const response = await fetch(`${backend.url}${file}`);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe(type);
    expect(response.headers.get('cache-control')).toBe(cache);
  });

  it.each([
    '/',
    '/app',
    '/auth',
    '/auth/callback',
    '/authorize',
    '/snip/abc-123',
    '/auth-success?code=x',
    '/some/deep/unknown/path',
  ])('answers the route %s with the page shell', async (route) => {
    const response = await fetch(`${backend.url}${route}`);
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('text/html; charset=utf-8');
    expect(await response.text()).toContain('id="root"');
  });

  it.each([
    '/../' + path.basename(outside.path) + '/secret.txt',
    '/%2e%2e/%2e%2e/etc/passwd',
    '/..%2f..%2fetc%2fpasswd',
    '/assets/..%5c..%5csecret.txt',
    '/%00index.html',
  ])('never leaves the web folder for %s', async (target) => {
    const response = await rawGet(backend.port, target);
    expect([200, 400, 404]).toContain(response.status);
    expect(response.body).not.toContain('do not serve');
    expect(response.body).not.toContain('root:');
  });

  it('refuses addresses with malformed percent-encoding', async () => {
    for (const target of ['/rest/v1/%E0%A4%A', '/functions/v1/%ZZ', '/app/%E0']) {
      expect((await rawGet(backend.port, target)).status, target).toBe(400);
    }
  });

  it('answers unknown API paths with JSON, not the page', async () => {
    for (const target of [
      '/realtime/v1/websocket',
      '/functions/v1',
      '/sync/other',
      '/storage/v1/object/x',
    ]) {
      const response = await fetch(`${backend.url}${target}`);
      expect(response.status, target).toBe(404);
      expect(response.headers.get('content-type'), target).toContain('application/json');
    }
    expect((await fetch(`${backend.url}/app`, { method: 'POST' })).status).toBe(404);
  });

  it('serves the packaged emoji data with ETags for HEAD and conditional requests', async () => {
    const head = await fetch(`${backend.url}/emoji-data/en/data.json`, { method: 'HEAD' });
    expect(head.status).toBe(200);
    const etag = head.headers.get('etag')!;
    expect(etag).toMatch(/^".+"$/);
    const data = await fetch(`${backend.url}/emoji-data/en/data.json`, {
      headers: { Origin: 'http://localhost:5173' },
    });
    expect(data.headers.get('etag')).toBe(etag);
    expect(data.headers.get('access-control-expose-headers')).toContain('ETag');
    const emojis = (await data.json()) as { emoji: string; label: string }[];
    expect(emojis.length).toBeGreaterThan(1000);
    expect(emojis[0]).toHaveProperty('label');
    const messages = await fetch(`${backend.url}/emoji-data/en/messages.json`);
    expect(await messages.json()).toHaveProperty('groups');
    expect(
      (
        await fetch(`${backend.url}/emoji-data/en/data.json`, {
          headers: { 'If-None-Match': etag },
        })
      ).status,
    ).toBe(304);
    expect((await fetch(`${backend.url}/emoji-data/xx/data.json`)).status).toBe(404);
    expect((await fetch(`${backend.url}/emoji-data/package.js`)).status).toBe(404);
    expect((await rawGet(backend.port, '/emoji-data/../../package.json')).body).not.toContain(
      '"tavrin-ai"',
    );
  });
});

describe('without a built web application', () => {
  it('says so instead of failing', async () => {
    const backend = await startTestBackend({ webRoot: '/nonexistent-folder' });
    const response = await fetch(`${backend.url}/app`);
    expect(response.status).toBe(404);
    expect(await response.text()).toContain('not been built');
    await backend.close();
  });
});
