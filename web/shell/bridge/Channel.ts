import { hostIpc } from './hostBridge';

type ChannelMessage<T> = { index: number; message: T } | { index: number; end: true };

/**
 * A page callback the host sends ordered messages to. Messages may arrive out of order; they are
 * delivered by index, early ones held back, and the callback is dropped once the end marker's
 * predecessors have all been delivered.
 */
export class Channel<T = unknown> {
  readonly __channel = true as const;
  readonly id: number;
  onmessage: (message: T) => void;

  private nextIndex = 0;
  private pending = new Map<number, T>();
  private endIndex: number | null = null;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.id = hostIpc().registerCallback((raw) => this.receive(raw as ChannelMessage<T>));
  }

  private receive(raw: ChannelMessage<T>): void {
    if (typeof raw !== 'object' || raw === null || typeof raw.index !== 'number') {
      console.error('Ignored a malformed channel message:', raw);
      return;
    }
    if ('end' in raw) {
      this.endIndex = raw.index;
    } else {
      this.pending.set(raw.index, raw.message);
    }
    while (this.pending.has(this.nextIndex)) {
      const message = this.pending.get(this.nextIndex) as T;
      this.pending.delete(this.nextIndex);
      this.nextIndex += 1;
      this.onmessage(message);
    }
    if (this.endIndex !== null && this.nextIndex >= this.endIndex) {
      hostIpc().unregisterCallback(this.id);
    }
  }

  toString(): string {
    return `__CHANNEL__:${this.id}`;
  }

  toJSON(): string {
    return this.toString();
  }
}
