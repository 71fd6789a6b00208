import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import { BSON } from 'bson';
import {
  ErrorCodes,
  RSocketError,
  RSocketServer,
  type Closeable,
  type OnExtensionSubscriber,
  type OnNextSubscriber,
  type OnTerminalSubscriber,
  type Payload,
} from 'rsocket-core';
import { WebsocketServerTransport } from 'rsocket-websocket-server';
import { WebSocketServer } from 'ws';
import { SyncAuthError } from './syncAuth';
import type { SyncService } from './syncService';
import { SyncRequestError } from './streamRequest';

type StreamSubscriber = OnNextSubscriber & OnTerminalSubscriber & OnExtensionSubscriber;

function parseJson(buffer: Buffer | null | undefined): Record<string, unknown> {
  if (!buffer || buffer.length === 0) return {};
  const value: unknown = JSON.parse(buffer.toString('utf8'));
  if (!value || typeof value !== 'object' || Array.isArray(value))
    throw new SyncRequestError('Expected a JSON object');
  return value as Record<string, unknown>;
}

/**
 * The web-socket form of the sync stream: RSocket over a web socket on `/sync/stream`. The token comes
 * in the SETUP metadata; each REQUEST_STREAM gets one BSON document per sync line, never more than the
 * client has asked for with its request-N credits.
 */
export class RSocketSyncTransport {
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: 4 * 1024 * 1024 });
  private server: Closeable | null = null;

  constructor(private readonly sync: SyncService) {}

  async start(): Promise<void> {
    const wss = this.wss;
    const transport = new WebsocketServerTransport({
      wsCreator: () => {
        // Already attached to the HTTP server through upgrade(); report it ready at once.
        setImmediate(() => wss.emit('listening'));
        return wss;
      },
    });
    const rsocketServer = new RSocketServer({
      transport,
      acceptor: {
        accept: async (setup) => {
          let authorization: string | undefined;
          try {
            const token = parseJson(setup.metadata).token;
            authorization = typeof token === 'string' ? token : undefined;
          } catch {
            authorization = undefined;
          }
          return {
            requestStream: (payload: Payload, initialN: number, subscriber: StreamSubscriber) =>
              this.stream(authorization, payload, initialN, subscriber),
          };
        },
      },
    });
    this.server = await rsocketServer.bind();
  }

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    this.wss.handleUpgrade(req, socket, head, (ws) => this.wss.emit('connection', ws, req));
  }

  private stream(
    authorization: string | undefined,
    payload: Payload,
    initialN: number,
    subscriber: StreamSubscriber,
  ) {
    let credits = initialN;
    let pumping = false;
    let finished = false;
    const fail = (error: unknown) => {
      if (finished) return;
      finished = true;
      const message =
        error instanceof SyncAuthError
          ? `[${error.code}] ${error.message}`
          : error instanceof SyncRequestError || error instanceof SyntaxError
            ? `[PSYNC_S2002] ${error.message}`
            : '[PSYNC_S2001] Internal error';
      subscriber.onError(new RSocketError(ErrorCodes.APPLICATION_ERROR, message));
    };

    let session: ReturnType<SyncService['openSession']>;
    try {
      const metadata = parseJson(payload.metadata);
      if (metadata.path !== undefined && metadata.path !== '/sync/stream') {
        throw new SyncRequestError(`Unknown stream path ${String(metadata.path)}`);
      }
      const identity = this.sync.authenticate(authorization);
      session = this.sync.openSession(identity, parseJson(payload.data));
    } catch (error) {
      queueMicrotask(() => fail(error));
      return { request() {}, cancel() {}, onExtension() {} };
    }
    const untrack = this.sync.hub.trackStream(() => session.close());

    const pump = async () => {
      if (pumping) return;
      pumping = true;
      try {
        while (credits > 0 && !finished) {
          const line = await session.next();
          if (finished) return;
          if (line === null) {
            finished = true;
            untrack();
            subscriber.onComplete();
            return;
          }
          credits -= 1;
          subscriber.onNext(
            { data: Buffer.from(BSON.serialize(line)), metadata: undefined },
            false,
          );
        }
      } catch (error) {
        untrack();
        session.close();
        fail(error);
      } finally {
        pumping = false;
      }
    };
    queueMicrotask(() => void pump());

    return {
      request(n: number) {
        credits += n;
        void pump();
      },
      cancel() {
        finished = true;
        untrack();
        session.close();
      },
      onExtension() {},
    };
  }

  /** Ends every web-socket connection and the RSocket server. */
  close(): void {
    for (const client of this.wss.clients) client.terminate();
    // Closing the RSocket server closes the web-socket server with it; the transport's own listener
    // would then close the server a second time.
    this.wss.removeAllListeners('close');
    this.server?.close();
    this.server = null;
  }
}
