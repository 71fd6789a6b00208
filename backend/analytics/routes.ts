import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { BodyTooLargeError, sendJson, sendText, type RequestContext } from '../http/context';
import { decodeEvents, PayloadError, payloadText } from './decodePayload';
import type { AnalyticsEvents } from './eventStore';

const require = createRequire(import.meta.url);
const posthogDist = path.join(path.dirname(require.resolve('posthog-js/package.json')), 'dist');

// Nothing is switched on from here: no flags, recordings, surveys or remote scripts.
function remoteConfig(token: string) {
  return {
    token,
    supportedCompression: ['gzip', 'gzip-js'],
    hasFeatureFlags: false,
    captureDeadClicks: false,
    capturePerformance: false,
    autocapture_opt_out: true,
    sessionRecording: false,
    heatmaps: false,
    surveys: false,
    siteApps: [],
    elementsChainAsString: true,
  };
}

function flagsAnswer() {
  return {
    ...remoteConfig(''),
    featureFlags: {},
    featureFlagPayloads: {},
    flags: {},
    errorsWhileComputingFlags: false,
    quotaLimited: [],
    requestId: crypto.randomUUID(),
    toolbarParams: {},
    isAuthenticated: false,
    config: { enable_collect_everything: false },
  };
}

const CONFIG_PATH = /^\/array\/([^/]+)\/config(\.js)?$/;
const FLAG_PATHS = /^\/(flags|decide)\/?$/;
// Extensions are asked for under the client's version: /static/1.455.2/exception-autocapture.js
const STATIC_PATH = /^\/static\/(?:\d+\.\d+\.\d+[\w.-]*\/)?([a-z0-9][a-z0-9.-]*\.js)$/;

/** The analytics service's ingestion under /analytics: records what the page's analytics client sends. */
export async function handleAnalytics(
  ctx: RequestContext,
  subPath: string,
  events: AnalyticsEvents,
): Promise<void> {
  const config = CONFIG_PATH.exec(subPath);
  if (config) {
    const body = remoteConfig(decodeURIComponent(config[1]!));
    if (config[2]) {
      const script = `(window._POSTHOG_REMOTE_CONFIG = window._POSTHOG_REMOTE_CONFIG || {})[${JSON.stringify(body.token)}] = ${JSON.stringify({ config: body, siteApps: [] })};`;
      sendText(ctx.res, 200, 'application/javascript; charset=utf-8', script);
    } else sendJson(ctx.res, 200, body);
    return;
  }
  const staticFile = STATIC_PATH.exec(subPath);
  if (staticFile) {
    // The client's own lazily loaded extensions, from the installed package.
    const file = path.join(posthogDist, staticFile[1]!);
    if (fs.existsSync(file) && fs.statSync(file).isFile()) {
      sendText(ctx.res, 200, 'application/javascript; charset=utf-8', fs.readFileSync(file));
    } else sendJson(ctx.res, 404, { error: 'Not found' });
    return;
  }
  if (ctx.method !== 'POST' && ctx.method !== 'GET') {
    sendJson(ctx.res, 405, { error: 'Method not allowed' });
    return;
  }
  try {
    const body =
      ctx.method === 'POST'
        ? await ctx.readBody()
        : Buffer.from(ctx.url.searchParams.get('data') ?? '');
    if (FLAG_PATHS.test(subPath)) {
      sendJson(ctx.res, 200, flagsAnswer());
      return;
    }
    if (body.length > 0) {
      const text = payloadText(
        body,
        ctx.header('content-type') ?? '',
        ctx.url.searchParams.get('compression'),
        ctx.header('content-encoding'),
      );
      events.record(subPath.replace(/^\/+|\/+$/g, '') || 'root', decodeEvents(text));
    }
    sendJson(ctx.res, 200, { status: 1 });
  } catch (error) {
    if (error instanceof PayloadError)
      sendJson(ctx.res, 400, { type: 'validation_error', detail: error.message });
    else if (error instanceof BodyTooLargeError)
      sendJson(ctx.res, 413, { type: 'validation_error', detail: error.message });
    else throw error;
  }
}
