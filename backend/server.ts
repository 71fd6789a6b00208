// The local stand-in for the hosted backend, the sync service and the analytics service: one process
// on 127.0.0.1 that the app's real client libraries talk to unchanged, for development and tests. It
// never ships with the app; a release build is set up with the hosted services' addresses.
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { handleAnalytics } from './analytics/routes';
import type { OutboxMessage } from './auth/mailer';
import { handleMailbox } from './auth/mailboxPage';
import { handleAuth } from './auth/routes';
import { handleFunction } from './functions/routes';
import { createContext, sendEmpty, sendJson, type RequestContext } from './http/context';
import { applyCors } from './http/cors';
import { handleRest } from './rest/routes';
import { createServices, type Services } from './services';
import { handleEmojiData } from './static/emojiData';
import { handleWebApp } from './static/webApp';
import { handleSyncStream, handleWriteCheckpoint } from './sync/httpRoutes';
import { RSocketSyncTransport } from './sync/rsocketTransport';
import { handleTestControl } from './testMode/controls';
import { LOCAL_ANON_KEY } from '../web/store/localAnonKey';
import { MAX_REQUEST_BODY_BYTES } from '../web/store/uploadLimit';

// The page's default public client key; a setting, not a secret.
export const DEFAULT_ANON_KEY = LOCAL_ANON_KEY;

export const DEFAULT_MAX_BODY_BYTES = MAX_REQUEST_BODY_BYTES;

export interface BackendOptions {
  /** 0 (the default) picks a free port. */
  port?: number;
  /** Only 127.0.0.1: the stand-in is never reachable from other machines. */
  host?: '127.0.0.1';
  /** Folder of the database file and the signing secret. */
  dataDir?: string;
  /** Keep everything in memory (also the default when no data folder is given). */
  memory?: boolean;
  /** Folder of the built web application. */
  webRoot?: string;
  /** Answer the /__test controls. */
  testMode?: boolean;
  anonKey?: string;
  /** Where mail links and sign-ins lead by default; the server's own address unless set. */
  siteUrl?: string;
  /** Further origins that sign-in redirects may lead to. */
  redirectOrigins?: string[];
  /** Confirm sign-ups at once instead of by mail. */
  autoConfirm?: boolean;
  maxBodyBytes?: number;
  /** Interval of the sync stream's keep-alive lines. */
  syncKeepaliveMs?: number;
  /** Pause between the pieces of a streamed chat answer. */
  chatPieceDelayMs?: number;
  /** Told of every mail sent, after it is in the outbox (the command line prints it). */
  onMail?: (message: OutboxMessage) => void;
  /** Where unexpected errors are reported; defaults to the console. */
  logError?: (message: string) => void;
}

export interface RunningBackend {
  url: string;
  port: number;
  close(): Promise<void>;
}

interface Runtime {
  services: Services;
  options: BackendOptions;
  anonKey: string;
}

function isWellFormedPath(path: string): boolean {
  try {
    decodeURIComponent(path);
    return true;
  } catch {
    return false;
  }
}

function subPath(path: string, prefix: string): string {
  return path.slice(prefix.length) || '/';
}

async function dispatch(ctx: RequestContext, runtime: Runtime): Promise<void> {
  const { services, anonKey } = runtime;
  const path = ctx.path;
  if (path.startsWith('/auth/v1/')) {
    return handleAuth(ctx, subPath(path, '/auth/v1'), {
      ...services,
      service: services.auth,
      anonKey,
    });
  }
  if (path.startsWith('/rest/v1/')) {
    return handleRest(ctx, subPath(path, '/rest/v1'), {
      ...services,
      secret: services.secret,
      anonKey,
    });
  }
  if (path.startsWith('/functions/v1/')) {
    return handleFunction(ctx, decodeURIComponent(subPath(path, '/functions/v1/')), {
      ...services,
      anonKey,
      chatPieceDelayMs: runtime.options.chatPieceDelayMs ?? 15,
    });
  }
  if (path === '/sync/stream') {
    if (ctx.method === 'POST') return handleSyncStream(ctx, services.sync);
    return sendJson(ctx.res, 405, {
      error: { code: 'PSYNC_S2002', status: 405, description: 'Use POST or a web socket' },
    });
  }
  if (path === '/write-checkpoint2.json' && ctx.method === 'GET')
    return handleWriteCheckpoint(ctx, services.sync);
  if (path.startsWith('/analytics/'))
    return handleAnalytics(ctx, subPath(path, '/analytics'), services.analytics);
  if (path.startsWith('/emoji-data/')) return handleEmojiData(ctx, subPath(path, '/emoji-data'));
  if (path === '/updates/latest.json') {
    // The local stand-in publishes no releases: "no update", as update servers say it.
    return sendEmpty(ctx.res, 204);
  }
  if (path === '/mailbox' || path === '/mailbox/') {
    if (ctx.method !== 'GET' && ctx.method !== 'HEAD')
      return sendJson(ctx.res, 405, { message: 'The mailbox is read with GET' });
    return handleMailbox(ctx, services.mailer);
  }
  if (path.startsWith('/__test/')) {
    if (!runtime.options.testMode) return sendJson(ctx.res, 404, { error: 'Not found' });
    return handleTestControl(ctx, subPath(path, '/__test'), services);
  }
  const isApi =
    /^\/(auth\/v1|rest\/v1|functions\/v1|realtime\/v1|storage\/v1|graphql\/v1|sync)(\/|$)/.test(
      path,
    ) || path === '/write-checkpoint2.json';
  if (!isApi && (ctx.method === 'GET' || ctx.method === 'HEAD'))
    return handleWebApp(ctx, runtime.options.webRoot);
  sendJson(ctx.res, 404, { message: `No such endpoint: ${ctx.method} ${path}` });
}

/** Starts the local stand-in for the hosted backend and the sync service, which also serves the web app. */
export async function startBackend(options: BackendOptions = {}): Promise<RunningBackend> {
  const host = options.host ?? '127.0.0.1';
  if (host !== '127.0.0.1') throw new Error('The local backend listens on 127.0.0.1 only');
  const port = options.port ?? 0;
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`Invalid port ${port}`);
  let publicUrl = '';
  const services = createServices({
    dataDir: options.dataDir,
    memory: options.memory ?? false,
    publicUrl: () => publicUrl,
    siteUrl: () => options.siteUrl ?? publicUrl,
    redirectOrigins: options.redirectOrigins ?? [],
    autoConfirm: options.autoConfirm ?? false,
    syncKeepaliveMs: options.syncKeepaliveMs ?? 20_000,
    onMail: options.onMail,
  });
  const runtime: Runtime = { services, options, anonKey: options.anonKey ?? DEFAULT_ANON_KEY };
  const maxBodyBytes = options.maxBodyBytes ?? DEFAULT_MAX_BODY_BYTES;
  const logError = options.logError ?? ((message: string) => console.error(message));

  const server = http.createServer((req, res) => {
    const ctx = createContext(req, res, maxBodyBytes);
    if (applyCors(req, res, ctx.path)) return;
    if (!isWellFormedPath(ctx.path)) {
      sendJson(res, 400, { message: 'The address is not valid percent-encoding' });
      return;
    }
    dispatch(ctx, runtime).catch((error: unknown) => {
      // Only the method and path: queries and bodies may carry tokens or passwords.
      logError(
        `Unexpected error on ${ctx.method} ${ctx.path}: ${(error as Error)?.stack ?? String(error)}`,
      );
      if (!res.headersSent) sendJson(res, 500, { message: 'Internal server error' });
      else res.destroy();
    });
  });
  const rsocket = new RSocketSyncTransport(services.sync);
  await rsocket.start();
  server.on('upgrade', (req, socket, head) => {
    const path = new URL(req.url ?? '/', 'http://localhost').pathname;
    if (path === '/sync/stream') rsocket.upgrade(req, socket, head);
    else socket.destroy();
  });

  try {
    await new Promise<void>((resolve, reject) => {
      server.once('error', reject);
      server.listen(port, host, () => {
        server.off('error', reject);
        resolve();
      });
    });
  } catch (error) {
    // A taken port: leave nothing open behind.
    rsocket.close();
    services.db.close();
    throw error;
  }
  const actualPort = (server.address() as AddressInfo).port;
  publicUrl = `http://${host}:${actualPort}`;

  let closing: Promise<void> | null = null;
  return {
    url: publicUrl,
    port: actualPort,
    close() {
      closing ??= (async () => {
        services.hub.closeAllStreams();
        rsocket.close();
        await new Promise<void>((resolve) => {
          server.close(() => resolve());
          server.closeAllConnections();
        });
        services.db.close();
      })();
      return closing;
    },
  };
}
