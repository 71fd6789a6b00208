import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';
import vm from 'node:vm';
import type { BrowserContext } from 'playwright-core';
import { launchChromiumWithProfile } from '../../web/testSupport/chromium';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import {
  eventually,
  startTestBackend,
  temporaryFolder,
  type TestBackend,
} from '../testSupport/harness';

interface Recorded {
  endpoint: string;
  event: string;
  distinct_id: string | null;
  properties: Record<string, unknown>;
}

const require = createRequire(import.meta.url);
const posthogDist = path.join(path.dirname(require.resolve('posthog-js/package.json')), 'dist');

describe('analytics ingestion', () => {
  let backend: TestBackend | undefined;
  afterEach(async () => {
    await backend?.close();
    backend = undefined;
  });

  it('records events sent as plain JSON, gzip and base64 forms, in batches or one by one', async () => {
    backend = await startTestBackend();
    const event = (name: string) => ({
      event: name,
      properties: { distinct_id: 'u1', token: 'phc_x', email: 'ada@example.com' },
    });
    const post = (route: string, body: BodyInit, contentType: string) =>
      fetch(`${backend!.url}/analytics/${route}`, {
        method: 'POST',
        headers: { 'Content-Type': contentType },
        body,
      });
    const sent = [
      await post('e/?ip=1', JSON.stringify(event('plain')), 'application/json'),
      await post(
        'e/?compression=gzip-js',
        zlib.gzipSync(JSON.stringify([event('gzipped')])),
        'text/plain',
      ),
      await post(
        'batch/?compression=base64',
        `data=${encodeURIComponent(Buffer.from(JSON.stringify({ batch: [event('base64-a'), event('base64-b')] })).toString('base64'))}`,
        'application/x-www-form-urlencoded',
      ),
      await post(
        'i/v0/e/',
        JSON.stringify({ api_key: 'phc_x', batch: [event('ingest')] }),
        'application/json',
      ),
    ];
    for (const response of sent) {
      expect(response.status).toBe(200);
      expect(await response.json()).toEqual({ status: 1 });
    }
    const events = await backend.controls.analytics<Recorded>();
    expect(events.map((recorded) => recorded.event)).toEqual([
      'plain',
      'gzipped',
      'base64-a',
      'base64-b',
      'ingest',
    ]);
    expect(events[0]).toMatchObject({
      endpoint: 'e',
      distinct_id: 'u1',
      properties: { email: 'ada@example.com' },
    });

    const broken = await post(
      'e/?compression=gzip-js',
      Buffer.from('not gzip at all'),
      'text/plain',
    );
    expect(broken.status).toBe(400);
    const notJson = await post('e/', '{"event":', 'application/json');
    expect(notJson.status).toBe(400);
    expect(await backend.controls.analytics<Recorded>()).toHaveLength(5);
  });

  it('answers flags and remote config with nothing switched on', async () => {
    backend = await startTestBackend();
    const flags = await (
      await fetch(`${backend.url}/analytics/flags/?v=2&config=true`, { method: 'POST', body: '{}' })
    ).json();
    expect(flags).toMatchObject({
      featureFlags: {},
      flags: {},
      sessionRecording: false,
      surveys: false,
      siteApps: [],
    });
    const decide = await (
      await fetch(`${backend.url}/analytics/decide/?v=4`, { method: 'POST', body: '{}' })
    ).json();
    expect(decide).toMatchObject({ featureFlags: {} });
    // A hostile token stays a string in the script and runs nothing.
    const token = 'phc_"];globalThis.pwned=1;//';
    const script = await (
      await fetch(`${backend.url}/analytics/array/${encodeURIComponent(token)}/config.js`)
    ).text();
    const sandbox: Record<string, unknown> = {};
    sandbox.window = sandbox;
    vm.runInNewContext(script, sandbox);
    expect(sandbox.pwned).toBeUndefined();
    expect(Object.keys(sandbox._POSTHOG_REMOTE_CONFIG as object)).toEqual([token]);
    expect(await backend.controls.analytics()).toEqual([]);
  });
});

describe('analytics from the real analytics client in a browser', () => {
  let browser: BrowserContext;
  const profile = temporaryFolder('tavrin-chromium-');
  const webRoot = temporaryFolder('tavrin-web-');
  let backend: TestBackend;

  beforeAll(async () => {
    // The loader build of the client, which fetches its extensions from the ingestion host.
    fs.copyFileSync(path.join(posthogDist, 'array.js'), path.join(webRoot.path, 'ph.js'));
    fs.writeFileSync(
      path.join(webRoot.path, 'index.html'),
      `<!doctype html><html><head><script src="/ph.js"></script></head><body><script>
        posthog.init('phc_localTestKey', { api_host: location.origin + '/analytics', capture_exceptions: true, autocapture: false, persistence: 'memory', opt_out_useragent_filter: true });
        posthog.identify('user-1', { email: 'ada@example.com', created_at: '2025-01-31T09:05:07.123Z' });
        posthog.setPersonProperties({ first_name: 'Ada', last_name: 'Lovelace', full_name: 'Ada Lovelace' });
        posthog.capture('user_signed_in', { email: 'ada@example.com', method: 'password' });
      </script></body></html>`,
    );
    backend = await startTestBackend({ webRoot: webRoot.path });
    browser = await launchChromiumWithProfile(profile.path, {});
  });
  afterAll(async () => {
    await browser?.close();
    await backend?.close();
    webRoot.remove();
    profile.remove();
  });

  it('records capture, identify, person properties and exceptions', async () => {
    const page = await browser.newPage();
    const failures: string[] = [];
    page.on('requestfailed', (request) => failures.push(request.url()));
    page.on('response', (response) => {
      if (response.url().includes('/analytics/') && response.status() >= 400)
        failures.push(`${response.status()} ${response.url()}`);
    });
    await page.goto(`${backend.url}/app`);
    // The loader fetches its exception handler from the ingestion host; once it holds the page's
    // error handler, an exception nobody catches reaches it.
    await page.waitForFunction(() => typeof window.onerror === 'function');
    await page.evaluate(() => {
      setTimeout(() => {
        throw new Error('exception for the analytics test');
      });
    });
    const events = await eventually(
      () => backend.controls.analytics<Recorded>(),
      (recorded) =>
        ['user_signed_in', '$identify', '$set', '$exception'].every((name) =>
          recorded.some((event) => event.event === name),
        ),
      25_000,
    );
    expect(events.find((event) => event.event === 'user_signed_in')).toMatchObject({
      distinct_id: 'user-1',
      properties: { method: 'password', email: 'ada@example.com' },
    });
    expect(events.find((event) => event.event === '$set')!.properties.$set).toMatchObject({
      first_name: 'Ada',
    });
    expect(JSON.stringify(events.find((event) => event.event === '$exception'))).toContain(
      'exception for the analytics test',
    );
    expect(failures).toEqual([]);
    await page.close();
  });
});
