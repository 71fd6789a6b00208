import {
  DBAdapter,
  type BatchedUpdateNotification,
  type DBLockOptions,
  type LockContext,
} from '@powersync/common';

type Configured = { getConfiguration(): unknown };
type Initialised = { init(): Promise<void> };

/**
 * The local database's connection to its stored file, which can be closed, the file removed and
 * a new connection opened on an empty file in its place, while the database object and whatever
 * listens to it stay as they are. Statements asked for meanwhile wait and then run on the new file.
 */
export class ReplaceableDatabaseFile extends DBAdapter {
  private current!: DBAdapter;
  private stopForwarding!: () => void;
  private replacing: Promise<void> | null = null;
  private inUse = 0;
  private whenIdle: (() => void) | null = null;

  /**
   * Opens the file at once, or once `later.opensAfter` resolves (or rejects): statements asked for
   * meanwhile wait, as during a replacement.
   */
  constructor(
    private readonly open: () => DBAdapter,
    private readonly later?: { name: string; opensAfter: Promise<unknown> },
  ) {
    super();
    if (!later) {
      this.openFile();
      return;
    }
    const opened = () => {
      this.openFile();
      this.replacing = null;
    };
    this.replacing = later.opensAfter.then(opened, opened);
  }

  get name(): string {
    return this.later?.name ?? this.current.name;
  }

  /** Waits for the connection to open. */
  init(): Promise<void> {
    return this.use((file) => (file as Partial<Initialised>).init?.() ?? Promise.resolve());
  }

  /** The open options of the current connection (the sync layer reads them once it is open). */
  getConfiguration(): unknown {
    return (this.current as unknown as Configured).getConfiguration();
  }

  readLock<T>(fn: (tx: LockContext) => Promise<T>, options?: DBLockOptions): Promise<T> {
    return this.use((file) => file.readLock(fn, options));
  }

  writeLock<T>(fn: (tx: LockContext) => Promise<T>, options?: DBLockOptions): Promise<T> {
    return this.use((file) => file.writeLock(fn, options));
  }

  refreshSchema(): Promise<void> {
    return this.use((file) => file.refreshSchema());
  }

  async close(): Promise<void> {
    await this.use(async (file) => {
      await file.close();
    });
  }

  /**
   * Once every statement under way has ended: closes the connection and runs `remove`, which
   * takes the stored file away, then resolves. A new connection opens meanwhile and `prepare`
   * runs on it before any other statement, which waits for it: the storage may still be busy
   * with the removal, and the caller need not wait for that. A failed removal rejects, and the
   * file opens again with whatever it still holds.
   */
  async replace(
    remove: () => Promise<void>,
    prepare: (fresh: DBAdapter) => Promise<void>,
  ): Promise<void> {
    while (this.replacing) await this.replacing;
    let finish!: () => void;
    this.replacing = new Promise((resolve) => (finish = resolve));
    const release = () => {
      this.replacing = null;
      finish();
    };
    let removal: { failure: unknown } | null = null;
    try {
      if (this.inUse > 0) await new Promise<void>((resolve) => (this.whenIdle = resolve));
      this.whenIdle = null;
      await this.current.close();
    } catch (failure) {
      release();
      throw failure;
    }
    this.stopForwarding();
    try {
      await remove();
    } catch (failure) {
      removal = { failure };
    }
    this.openFile();
    void prepare(this.current)
      .catch((error: unknown) => console.error('Could not set up the new database file:', error))
      .finally(release);
    if (removal) throw removal.failure;
  }

  private async use<T>(run: (file: DBAdapter) => Promise<T>): Promise<T> {
    while (this.replacing) await this.replacing;
    this.inUse += 1;
    try {
      return await run(this.current);
    } finally {
      this.inUse -= 1;
      if (this.inUse === 0) this.whenIdle?.();
    }
  }

  private openFile(): void {
    this.current = this.open();
    this.stopForwarding = this.forwardChanges(this.current);
  }

  private forwardChanges(file: DBAdapter): () => void {
    return file.registerListener({
      tablesUpdated: (update: BatchedUpdateNotification) =>
        this.iterateListeners((listener) => listener.tablesUpdated?.(update)),
    });
  }
}
