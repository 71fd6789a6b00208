import { DBAdapter, type LockContext } from '@powersync/common';
import { describe, expect, it } from 'vitest';
import { ReplaceableDatabaseFile } from './ReplaceableDatabaseFile';

/** A connection double: records what ran on it, one lock at a time, until it is closed. */
class FakeFile extends DBAdapter {
  readonly ran: string[] = [];
  closed = false;
  private chain: Promise<unknown> = Promise.resolve();

  constructor(readonly name: string) {
    super();
  }

  private lock<T>(fn: (tx: LockContext) => Promise<T>): Promise<T> {
    const context = {
      execute: async (sql: string) => {
        if (this.closed) throw new Error(`${this.name} is closed`);
        this.ran.push(sql);
        return { rowsAffected: 0 };
      },
    } as unknown as LockContext;
    const run = this.chain.then(() => fn(context));
    this.chain = run.catch(() => {});
    return run;
  }

  readLock<T>(fn: (tx: LockContext) => Promise<T>): Promise<T> {
    return this.lock(fn);
  }

  writeLock<T>(fn: (tx: LockContext) => Promise<T>): Promise<T> {
    return this.lock(fn);
  }

  async refreshSchema(): Promise<void> {}

  // Like the engine's, a close does not wait for the statements under way: they fail.
  async close(): Promise<void> {
    this.closed = true;
  }

  changed(table: string): void {
    this.iterateListeners((listener) => listener.tablesUpdated?.({ tables: [table] }));
  }
}

type Settle = { resolve(): void; reject(error: Error): void };

function replaceable(opensAfter?: Promise<unknown>) {
  const files: FakeFile[] = [];
  const file = new ReplaceableDatabaseFile(
    () => {
      const opened = new FakeFile(`file ${files.length + 1}`);
      files.push(opened);
      return opened;
    },
    opensAfter && { name: 'file 1', opensAfter },
  );
  const changes: string[] = [];
  file.registerListener({ tablesUpdated: ({ tables }) => changes.push(...tables) });
  return { file, files, changes };
}

describe('ReplaceableDatabaseFile', () => {
  it('lets a statement under way end on the old file, and runs later ones on the new file after its preparation', async () => {
    const { file, files } = replaceable();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const underWay = file.writeLock(async (tx) => {
      await held;
      await tx.execute('UPDATE before');
    });
    const order: string[] = [];
    const replaced = file.replace(
      async () => {
        order.push(`removed while ${files[0]!.closed ? 'closed' : 'open'}`);
      },
      async (fresh) => {
        await fresh.execute('CREATE tables');
      },
    );
    const asked = file.execute('SELECT after');
    release();
    await Promise.all([underWay, replaced, asked]);

    expect(order).toEqual(['removed while closed']);
    expect(files.map((f) => [f.name, f.closed, f.ran])).toEqual([
      ['file 1', true, ['UPDATE before']],
      ['file 2', false, ['CREATE tables', 'SELECT after']],
    ]);
  });

  it('resolves once the old file is removed; later statements wait for the new one to be prepared', async () => {
    const { file, files } = replaceable();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    await file.replace(
      async () => {},
      async (fresh) => {
        await held;
        await fresh.execute('CREATE tables');
      },
    );
    const asked = file.execute('SELECT after');
    release();
    await asked;
    expect(files[1]!.ran).toEqual(['CREATE tables', 'SELECT after']);
  });

  it("passes on the new file's change notices and no longer the old one's", async () => {
    const { file, files, changes } = replaceable();
    files[0]!.changed('ps_crud');
    await file.replace(
      async () => {},
      async () => {},
    );
    files[0]!.changed('stale');
    files[1]!.changed('ps_data__snippets');
    expect(changes).toEqual(['ps_crud', 'ps_data__snippets']);
  });

  it('opens the file again when its removal fails, then reports the failure', async () => {
    const { file, files } = replaceable();
    await expect(
      file.replace(
        () => Promise.reject(new Error('storage refused')),
        async (fresh) => {
          await fresh.execute('CREATE tables');
        },
      ),
    ).rejects.toThrow('storage refused');
    await file.execute('SELECT after');
    expect(files[1]!.ran).toEqual(['CREATE tables', 'SELECT after']);
  });

  it('runs two replacements one after the other', async () => {
    const { file, files } = replaceable();
    const prepare = async (fresh: DBAdapter) => {
      await fresh.execute('CREATE tables');
    };
    await Promise.all([
      file.replace(async () => {}, prepare),
      file.replace(async () => {}, prepare),
    ]);
    expect(files.map((f) => f.closed)).toEqual([true, true, false]);
  });

  it.each([
    ['resolves', (settle: Settle) => settle.resolve()],
    ['rejects', (settle: Settle) => settle.reject(new Error('never painted'))],
  ])(
    'opens a file kept for later only once its condition %s, running the statements asked for meanwhile there',
    async (_, settle) => {
      const later = {} as Settle;
      const condition = new Promise<void>((resolve, reject) =>
        Object.assign(later, { resolve, reject }),
      );
      const { file, files, changes } = replaceable(condition);
      const asked = file.execute('SELECT early');
      await Promise.resolve();
      expect(files).toEqual([]);
      expect(file.name).toBe('file 1');
      settle(later);
      await asked;
      files[0]!.changed('ps_crud');
      expect(files.map((f) => f.ran)).toEqual([['SELECT early']]);
      expect(changes).toEqual(['ps_crud']);
    },
  );
});
