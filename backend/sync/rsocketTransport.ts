import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import { BSON } from 'bson';
import {
  ErrorCodes,
  RSocketError,
  RSocketServer,
  type OnExtensionSubscriber,
  type OnNextSubscriber,
  type OnTerminalSubscriber,
  type Payload,
} from 'rsocket-core';
import { WebSocketServer } from 'ws';
import { JsonTooDeepError, parseBoundedJson } from '../http/jsonLimits';
import { SyncAuthError } from './syncAuth';
import type { SyncService } from './syncService';
import type { SyncSession } from './syncSession';
import { SyncRequestError } from './streamRequest';
import { UpgradeTransport } from './upgradeTransport';

type StreamSubscriber = OnNextSubscriber & OnTerminalSubscriber & OnExtensionSubscriber;

function parseJson(buffer: Buffer | null | undefined): Record<string, unknown> {
  if (!buffer || buffer.length === 0) return {};
  const value = parseBoundedJson(buffer.toString('utf8'));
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
  private readonly transport = new UpgradeTransport();

  constructor(private readonly sync: SyncService) {}

  async start(): Promise<void> {
    const rsocketServer = new RSocketServer({
      transport: this.transport,
      acceptor: {
        accept: async (setup) => {
          let authorization: string | undefined;
          try {
            const token = parseJson(setup.metadata).token;
            authorization = typeof token === 'string' ? token : undefined;
          } catch {
            authorization = undefined;
          }
          // The server calls the responder's close when the connection ends: cancel its streams.
          const streams = new Set<{ cancel(): void }>();
          return {
            requestStream: (payload: Payload, initialN: number, subscriber: StreamSubscriber) => {
              const stream = this.stream(authorization, payload, initialN, subscriber, () =>
                streams.delete(stream),
              );
              streams.add(stream);
              return stream;
            },
            close: () => {
              for (const stream of [...streams]) stream.cancel();
              streams.clear();
            },
          };
        },
      },
    });
    await rsocketServer.bind();
  }

  upgrade(req: IncomingMessage, socket: Duplex, head: Buffer): void {
    this.wss.handleUpgrade(req, socket, head, (ws) => this.transport.accept(ws));
  }

  private stream(
    authorization: string | undefined,
    payload: Payload,
    initialN: number,
    subscriber: StreamSubscriber,
    onEnd: () => void,
  ) {
    let credits = initialN;
    let pumping = false;
    let finished = false;
    let session: SyncSession | null = null;
    let untrack = () => {};
    // Every way a stream ends passes here, so its session and its tracking never outlive it.
    const end = (): boolean => {
      if (finished) return false;
      finished = true;
      onEnd();
      untrack();
      session?.close();
      return true;
    };
    const fail = (error: unknown) => {
      if (!end()) return;
      const message =
        error instanceof SyncAuthError
          ? `[${error.code}] ${error.message}`
          : error instanceof SyncRequestError ||
              error instanceof SyntaxError ||
              error instanceof JsonTooDeepError
            ? `[PSYNC_S2002] ${error.message}`
            : '[PSYNC_S2001] Internal error';
      subscriber.onError(new RSocketError(ErrorCodes.APPLICATION_ERROR, message));
    };
    const complete = () => {
      if (end()) subscriber.onComplete();
    };

    let opened: SyncSession;
    try {
      const metadata = parseJson(payload.metadata);
      if (metadata.path !== undefined && metadata.path !== '/sync/stream') {
        throw new SyncRequestError(`Unknown stream path ${String(metadata.path)}`);
      }
      const identity = this.sync.authenticate(authorization);
      opened = this.sync.openSession(identity, parseJson(payload.data));
    } catch (error) {
      queueMicrotask(() => fail(error));
      return { request() {}, cancel() {}, onExtension() {} };
    }
    session = opened;
    untrack = this.sync.hub.trackStream(complete);

    const pump = async () => {
      if (pumping) return;
      pumping = true;
      try {
        while (credits > 0 && !finished) {
          const line = await opened.next();
          if (finished) return;
          // The session ended by itself, for example when the token ran out.
          if (line === null) return complete();
          credits -= 1;
          subscriber.onNext(
            { data: Buffer.from(BSON.serialize(line)), metadata: undefined },
            false,
          );
        }
      } catch (error) {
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
        end();
      },
      onExtension() {},
    };
  }

  /** Ends every web-socket connection. */
  close(): void {
    this.transport.close();
    this.wss.close();
  }
}
