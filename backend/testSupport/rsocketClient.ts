// A bare RSocket-over-web-socket client for the sync tests that need to see the stream's own end,
// which the real sync client hides behind its reconnects.
import { BSON } from 'bson';
import {
  Deferred,
  deserializeFrame,
  RSocketConnector,
  serializeFrame,
  type ClientTransport,
  type Closeable,
  type Demultiplexer,
  type DuplexConnection,
  type Frame,
  type FrameHandler,
  type Multiplexer,
  type Outbound,
  type RSocket,
} from 'rsocket-core';
import { WebSocket, type RawData } from 'ws';

type MultiplexerFactory = (
  outbound: Outbound & Closeable,
) => Multiplexer & Demultiplexer & FrameHandler;

function asBuffer(data: RawData): Buffer {
  return Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as ArrayBuffer);
}

class ClientConnection extends Deferred implements DuplexConnection {
  readonly multiplexerDemultiplexer: Multiplexer & Demultiplexer & FrameHandler;

  constructor(
    private readonly socket: WebSocket,
    factory: MultiplexerFactory,
  ) {
    super();
    this.multiplexerDemultiplexer = factory(this);
    socket.on('message', (data) => {
      if (!this.done) this.multiplexerDemultiplexer.handle(deserializeFrame(asBuffer(data)));
    });
    socket.on('close', () => this.close());
    socket.on('error', (error) => this.close(error));
  }

  get availability(): number {
    return this.socket.readyState === WebSocket.OPEN ? 1 : 0;
  }

  send(frame: Frame): void {
    if (!this.done && this.socket.readyState === WebSocket.OPEN)
      this.socket.send(serializeFrame(frame));
  }

  close(error?: Error): void {
    if (!this.done && this.socket.readyState === WebSocket.OPEN) this.socket.close();
    super.close(error);
  }
}

class WebSocketClientTransport implements ClientTransport {
  constructor(private readonly url: string) {}

  connect(factory: MultiplexerFactory): Promise<DuplexConnection> {
    return new Promise((resolve, reject) => {
      const socket = new WebSocket(this.url);
      socket.once('open', () => resolve(new ClientConnection(socket, factory)));
      socket.once('error', reject);
    });
  }
}

export interface RSocketSyncConnection {
  /**
   * Opens one sync stream and collects its lines until the server completes or fails it. A body
   * given as `{ rawText }` is sent as it stands, for texts no JSON value could be serialised to.
   */
  stream(
    body: unknown | { rawText: string },
  ): Promise<{ lines: Record<string, unknown>[]; error: Error | null }>;
  close(): void;
}

export async function connectRSocketSync(
  backendUrl: string,
  token: string,
): Promise<RSocketSyncConnection> {
  const url = `${backendUrl.replace(/^http/, 'ws')}/sync/stream`;
  const rsocket: RSocket = await new RSocketConnector({
    setup: {
      dataMimeType: 'application/bson',
      metadataMimeType: 'application/bson',
      keepAlive: 20_000,
      lifetime: 60_000,
      payload: { data: null, metadata: Buffer.from(JSON.stringify({ token: `Token ${token}` })) },
    },
    transport: new WebSocketClientTransport(url),
  }).connect();
  return {
    stream(body) {
      return new Promise((resolve) => {
        const lines: Record<string, unknown>[] = [];
        rsocket.requestStream(
          {
            data: Buffer.from(
              body && typeof body === 'object' && 'rawText' in body
                ? String(body.rawText)
                : JSON.stringify(body),
            ),
            metadata: Buffer.from(JSON.stringify({ path: '/sync/stream' })),
          },
          1000,
          {
            onNext(payload) {
              if (payload.data) lines.push(BSON.deserialize(payload.data));
            },
            onComplete: () => resolve({ lines, error: null }),
            onError: (error) => resolve({ lines, error }),
            onExtension() {},
          },
        );
      });
    },
    close: () => rsocket.close(),
  };
}
