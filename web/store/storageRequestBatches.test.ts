import { describe, expect, it, vi } from 'vitest';
import { batchedQueue, type Queue, type Stores } from './storageRequestBatches';

/**
 * A queue run as the file system's own: one function after another, a failure stopping all later
 * ones, a function that finds its transaction inactive run once more in a new one.
 */
function fileSystemQueue(options: { putTakesMs?: number; clock?: { now: number } } = {}) {
  const log: string[] = [];
  let runs = 0;
  let chain: Promise<unknown> = Promise.resolve();
  const stores = {
    blocks: {
      put(name: string) {
        log.push(`put ${name}`);
        if (options.clock) options.clock.now += options.putTakesMs ?? 0;
        const request = Promise.resolve(name);
        if (!options.clock) return request;
        // Waited on by the batch to give the page its turn.
        return Object.assign(request, {
          catch: (onRejected: () => void) => {
            log.push('page runs');
            return Promise.prototype.catch.call(request, onRejected);
          },
        });
      },
    },
  } as unknown as Stores;
  const queue: Queue = (step) => {
    runs += 1;
    chain = chain.then(async () => {
      try {
        return await step(stores);
      } catch (error) {
        if ((error as Error).name !== 'TransactionInactiveError') throw error;
        log.push('new transaction');
        return step(stores);
      }
    });
    return chain;
  };
  const context = {};
  const batched = batchedQueue(queue);
  return {
    log,
    runs: () => runs,
    q: (step: (stores: Stores) => unknown, mode: 'ro' | 'rw' = 'rw') =>
      batched.call(context, step as never, mode),
  };
}

const put = (name: string) => (stores: Stores) => {
  void (stores.blocks as unknown as { put(name: string): Promise<string> }).put(name);
};

const settled = (promises: Promise<unknown>[]) =>
  Promise.allSettled(promises).then((outcomes) =>
    outcomes.map((outcome) =>
      outcome.status === 'fulfilled'
        ? outcome.value
        : `failed: ${(outcome.reason as Error).message}`,
    ),
  );

describe('the file system steps queued together', () => {
  it('run in one turn of the queue, in order, each caller given its own step’s result', async () => {
    const queue = fileSystemQueue();
    const outcomes = settled([
      queue.q(put('a')),
      // A step that reads returns its request: the next step runs once it has answered.
      queue.q((stores) =>
        (stores.blocks as unknown as { put(name: string): Promise<string> }).put('b'),
      ),
      queue.q(put('c')),
    ]);
    expect(await outcomes).toEqual([undefined, 'b', undefined]);
    expect(queue.log).toEqual(['put a', 'put b', 'put c']);
    expect(queue.runs()).toBe(1);
  });

  it('start a turn of their own for another kind of transaction, and after the batch began', async () => {
    const queue = fileSystemQueue();
    const first = [queue.q(put('a'), 'ro'), queue.q(put('b'), 'rw'), queue.q(put('c'), 'rw')];
    await Promise.all(first);
    await queue.q(put('d'));
    expect(queue.log).toEqual(['put a', 'put b', 'put c', 'put d']);
    expect(queue.runs()).toBe(3);
  });

  it('fail from a failed step on, and what is queued after them too, as the queue does', async () => {
    const queue = fileSystemQueue();
    const outcomes = settled([
      queue.q(put('a')),
      queue.q(() => {
        throw new Error('quota');
      }),
      queue.q(put('c')),
    ]);
    expect(await outcomes).toEqual([undefined, 'failed: quota', 'failed: quota']);
    expect(await settled([queue.q(put('d'))])).toEqual(['failed: quota']);
    expect(queue.log).toEqual(['put a']);
  });

  it('go on from the step that found its transaction inactive, in the new one', async () => {
    const queue = fileSystemQueue();
    let inactiveOnce = true;
    const outcomes = settled([
      queue.q(put('a')),
      queue.q((stores) => {
        if (inactiveOnce) {
          inactiveOnce = false;
          throw Object.assign(new Error('inactive'), { name: 'TransactionInactiveError' });
        }
        put('b')(stores);
      }),
      queue.q(put('c')),
    ]);
    expect(await outcomes).toEqual([undefined, undefined, undefined]);
    expect(queue.log).toEqual(['put a', 'new transaction', 'put b', 'put c']);
  });

  it('let the page run after one step in the task that queued them, then after whole stretches', async () => {
    const clock = { now: 0 };
    const now = vi.spyOn(performance, 'now').mockImplementation(() => clock.now);
    try {
      const queue = fileSystemQueue({ putTakesMs: 3, clock });
      const names = Array.from({ length: 14 }, (_, index) => String(index + 1));
      await Promise.all(names.map((name) => queue.q(put(name))));
      const puts = (from: number, to: number) =>
        names.slice(from - 1, to).map((name) => `put ${name}`);
      // One put first, then 20 ms (seven puts of 3 ms) at a time.
      expect(queue.log).toEqual([
        ...puts(1, 1),
        'page runs',
        ...puts(2, 8),
        'page runs',
        ...puts(9, 14),
      ]);
    } finally {
      now.mockRestore();
    }
  });
});
