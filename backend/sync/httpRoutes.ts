import type { ServerResponse } from 'node:http';
import {
  BodyTooLargeError,
  InvalidJsonError,
  sendJson,
  type RequestContext,
} from '../http/context';
import { SyncAuthError, syncErrorBody } from './syncAuth';
import type { SyncService } from './syncService';
import { SyncRequestError } from './streamRequest';

function refuse(ctx: RequestContext, error: unknown): boolean {
  if (error instanceof SyncAuthError) sendJson(ctx.res, 401, syncErrorBody(401, error));
  else if (error instanceof SyncRequestError || error instanceof InvalidJsonError) {
    sendJson(ctx.res, 400, syncErrorBody(400, { code: 'PSYNC_S2002', message: error.message }));
  } else if (error instanceof BodyTooLargeError) {
    sendJson(ctx.res, 413, syncErrorBody(413, { code: 'PSYNC_S2003', message: error.message }));
  } else return false;
  return true;
}

function drainedOrClosed(res: ServerResponse): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      res.off('drain', done);
      res.off('close', done);
      resolve();
    };
    res.on('drain', done);
    res.on('close', done);
  });
}

/** `POST /sync/stream` as newline-delimited JSON. */
export async function handleSyncStream(ctx: RequestContext, sync: SyncService): Promise<void> {
  let session;
  try {
    // The credential is checked before the body is read.
    const identity = sync.authenticate(ctx.header('authorization'));
    session = sync.openSession(identity, await ctx.readJson());
  } catch (error) {
    if (refuse(ctx, error)) return;
    throw error;
  }
  const { res } = ctx;
  res.writeHead(200, {
    'Content-Type': 'application/x-ndjson',
    'Cache-Control': 'no-store',
    'X-Accel-Buffering': 'no',
  });
  res.flushHeaders();
  const untrack = sync.hub.trackStream(() => session.close());
  res.on('close', () => session.close());
  try {
    for (;;) {
      const line = await session.next();
      if (line === null || res.destroyed) break;
      if (!res.write(`${JSON.stringify(line)}\n`)) await drainedOrClosed(res);
    }
  } finally {
    untrack();
    session.close();
    if (!res.destroyed) res.end();
  }
}

/** `GET /write-checkpoint2.json?client_id=…` */
export function handleWriteCheckpoint(ctx: RequestContext, sync: SyncService): void {
  const clientId = ctx.url.searchParams.get('client_id');
  try {
    const identity = sync.authenticate(ctx.header('authorization'));
    if (!clientId) throw new SyncRequestError('client_id is required');
    const checkpoint = sync.createWriteCheckpoint(identity, clientId);
    sendJson(ctx.res, 200, { data: { write_checkpoint: String(checkpoint) } });
  } catch (error) {
    if (!refuse(ctx, error)) throw error;
  }
}
