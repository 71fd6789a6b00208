// The storage library's IndexedDB file system runs each of its steps (one per page SQLite writes)
// after the previous step's request has come back, so a commit of fifty pages waits for fifty
// round trips to IndexedDB one after another while the page's thread sits idle: at 10,000 imported
// snippets a fifth of the import's time. Steps queued while the one before them still waits now
// run together once their turn comes, one after another in the order they were queued, in the
// same IndexedDB transaction the library would have used: a step that waits on a request of its
// own (a read) is still waited for before the next runs; what no longer happens is waiting on a
// request that no later step depends on. The requests, their order and their transaction stay
// the same; a failed step fails the ones queued after it, as before.

export type Stores = Record<string, IDBObjectStore>;
type Step = (stores: Stores) => unknown;
export type Queue = (
  step: Step,
  mode?: 'ro' | 'rw',
  options?: { durability?: string },
) => Promise<unknown>;

interface Queued {
  step: Step;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

interface OpenBatch {
  key: string;
  steps: Queued[];
  /** Steps that have run, also across a retry in a fresh transaction. */
  ran: number;
  started: boolean;
}

const openBatches = new WeakMap<object, OpenBatch>();

/**
 * How long the steps of a batch run before the page gets its turn: a commit of a few hundred
 * pages would otherwise copy all of them into the store in one go. The first stretch runs in the
 * task that queued the steps, after the engine's own commit work there (tens of milliseconds
 * for an import's group), so it is one step: its request keeps the transaction going meanwhile.
 */
const STEPS_FOR_MS = 20;
const FIRST_STEPS_FOR_MS = 0;

/** The stores as the steps see them, remembering the request each call made last. */
function noteRequests(stores: Stores, latest: { request: Promise<unknown> | null }): Stores {
  return Object.fromEntries(
    Object.entries(stores).map(([name, store]) => [
      name,
      new Proxy(store, {
        get(target, property) {
          const value: unknown = Reflect.get(target, property);
          if (typeof value !== 'function') return value;
          return (...args: unknown[]) => {
            const result: unknown = Reflect.apply(value, target, args);
            if (result instanceof Promise) latest.request = result;
            return result;
          };
        },
      }),
    ]),
  );
}

async function runBatch(batch: OpenBatch, stores: Stores): Promise<unknown> {
  batch.started = true;
  const latest: { request: Promise<unknown> | null } = { request: null };
  const noted = noteRequests(stores, latest);
  let last: unknown;
  let since = performance.now();
  let stretchMs = FIRST_STEPS_FOR_MS;
  while (batch.ran < batch.steps.length) {
    if (latest.request && performance.now() - since > stretchMs) {
      // A request still under way keeps the transaction open; its answer comes in a task of its
      // own, and a failure shows where it did before (the transaction aborts).
      await latest.request.catch(() => {});
      since = performance.now();
      stretchMs = STEPS_FOR_MS;
    }
    const queued = batch.steps[batch.ran]!;
    // A step that throws because the transaction went inactive is run again by the queue, in a
    // new transaction, from this step on.
    let result = queued.step(noted);
    if (result instanceof Promise) result = await result;
    batch.ran += 1;
    queued.resolve(result);
    last = result;
  }
  return last;
}

/**
 * The file system's queue (`q`, called on its storage context) with the steps queued while an
 * earlier batch still waits for its turn run in that batch.
 */
export function batchedQueue(queue: Queue): Queue {
  return function (this: object, step, mode = 'ro', options = {}) {
    const key = `${mode}:${options.durability ?? 'default'}`;
    const done = new Promise((resolve, reject) => {
      const open = openBatches.get(this);
      if (open && !open.started && open.key === key) {
        open.steps.push({ step, resolve, reject });
        return;
      }
      const batch: OpenBatch = { key, steps: [{ step, resolve, reject }], ran: 0, started: false };
      openBatches.set(this, batch);
      queue
        .call(this, (stores) => runBatch(batch, stores), mode, options)
        .then(
          () => {},
          (error: unknown) => {
            batch.started = true;
            for (const queued of batch.steps.slice(batch.ran)) queued.reject(error);
          },
        );
    });
    // Most steps' outcomes are not awaited (a page write's is learned at the sync); a failure
    // still reaches whoever awaits it.
    done.catch(() => {});
    return done;
  };
}

let wrapped = false;

/** Lets the IndexedDB file system's queued steps run together; before the first file opens. */
export async function batchStorageRequests(): Promise<void> {
  if (wrapped) return;
  wrapped = true;
  const { IDBContext } =
    (await import('@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js')) as unknown as {
      IDBContext: { prototype: { q: Queue } };
    };
  IDBContext.prototype.q = batchedQueue(IDBContext.prototype.q);
}
