type Listener = () => void;

/** Tells open sync streams that their user's rows or write checkpoints changed. */
export class SyncHub {
  private readonly listeners = new Map<string, Set<Listener>>();
  private readonly closers = new Set<() => void>();

  subscribe(userId: string, listener: Listener): () => void {
    let set = this.listeners.get(userId);
    if (!set) {
      set = new Set();
      this.listeners.set(userId, set);
    }
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0) this.listeners.delete(userId);
    };
  }

  notify(userIds: Iterable<string>): void {
    for (const userId of new Set(userIds)) {
      for (const listener of this.listeners.get(userId) ?? []) listener();
    }
  }

  /** Registers a way to end one open stream; returns its removal. */
  trackStream(close: () => void): () => void {
    this.closers.add(close);
    return () => this.closers.delete(close);
  }

  closeAllStreams(): number {
    const closers = [...this.closers];
    this.closers.clear();
    for (const close of closers) close();
    return closers.length;
  }

  get openStreamCount(): number {
    return this.closers.size;
  }
}
