import {
  Deferred,
  deserializeFrame,
  serializeFrame,
  type Demultiplexer,
  type DuplexConnection,
  type Frame,
  type FrameHandler,
  type Multiplexer,
  type ServerTransport,
} from 'rsocket-core';
import { WebSocket, type RawData } from 'ws';

type Bind = Parameters<ServerTransport['bind']>;
type Acceptor = Bind[0];
type MultiplexerFactory = Bind[1];

function asBuffer(data: RawData): Buffer {
  return Array.isArray(data) ? Buffer.concat(data) : Buffer.from(data as ArrayBuffer);
}

/** One RSocket connection on one web socket: each web-socket message carries one frame. */
class WebSocketConnection extends Deferred implements DuplexConnection {
  readonly multiplexerDemultiplexer: Multiplexer & Demultiplexer & FrameHandler;
  // Frames that arrive while the SETUP is being accepted wait here, in order.
  private waiting: Buffer[] | null = [];

  constructor(
    private readonly socket: WebSocket,
    setup: Frame,
    factory: MultiplexerFactory,
  ) {
    super();
    socket.on('message', (data) => {
      if (this.waiting) this.waiting.push(asBuffer(data));
      else this.handle(asBuffer(data));
    });
    socket.on('close', () => this.close(new Error('The web socket closed')));
    socket.on('error', (error) => this.close(error));
    this.multiplexerDemultiplexer = factory(setup, this);
  }

  /** The SETUP is accepted: handle the frames that came meanwhile, then each as it comes. */
  ready(): void {
    const waiting = this.waiting ?? [];
    this.waiting = null;
    for (const data of waiting) this.handle(data);
  }

  private handle(data: Buffer): void {
    if (this.done) return;
    try {
      this.multiplexerDemultiplexer.handle(deserializeFrame(data));
    } catch (error) {
      this.close(error as Error);
    }
  }

  get availability(): number {
    return this.socket.readyState === WebSocket.OPEN ? 1 : 0;
  }

  send(frame: Frame): void {
    if (this.done || this.socket.readyState !== WebSocket.OPEN) return;
    this.socket.send(serializeFrame(frame));
  }

  close(error?: Error): void {
    if (this.done) {
      super.close(error);
      return;
    }
    this.socket.removeAllListeners();
    this.socket.on('error', () => {});
    if (this.socket.readyState === WebSocket.OPEN) this.socket.close();
    // Ending the connection ends its streams: the sync sessions behind them close too.
    super.close(error);
  }
}

/**
 * An RSocket server transport fed with web sockets from the HTTP server's upgrade event. A closed
 * socket closes its RSocket connection, so the streams on it are cancelled when a client goes away.
 */
export class UpgradeTransport implements ServerTransport {
  private acceptor: Acceptor | null = null;
  private factory: MultiplexerFactory | null = null;
  private readonly closeable = new Deferred();
  private readonly sockets = new Set<WebSocket>();

  async bind(acceptor: Acceptor, factory: MultiplexerFactory) {
    this.acceptor = acceptor;
    this.factory = factory;
    return this.closeable;
  }

  accept(socket: WebSocket): void {
    const { acceptor, factory } = this;
    if (!acceptor || !factory || this.closeable.done) {
      socket.terminate();
      return;
    }
    this.sockets.add(socket);
    socket.once('close', () => this.sockets.delete(socket));
    socket.once('message', async (data) => {
      let connection: WebSocketConnection | null = null;
      try {
        const setup = deserializeFrame(asBuffer(data));
        connection = new WebSocketConnection(socket, setup, factory);
        await acceptor(setup, connection);
        connection.ready();
      } catch (error) {
        if (connection) connection.close(error as Error);
        else socket.terminate();
      }
    });
  }

  close(): void {
    for (const socket of this.sockets) socket.terminate();
    this.sockets.clear();
    if (!this.closeable.done) this.closeable.close();
  }
}
