// The storage library's IndexedDB file system reads each database page with a request of its own;
// a reload's list then reads thousands of pages one after another, mostly in file order. Here,
// once reads move through the file, a missed page read fetches the page and its neighbours in that
// direction, in a few requests asked for at once, and the next run is fetched while the engine
// reads the current one (blockReadAhead.ts). The requests go through the file system's own queue
// of IndexedDB work, so each sees every write queued before it and none queued after. Whatever
// could change a stored block drops what was fetched: a write, a truncation, a commit or
// rollback, opening, closing or deleting a file, and taking the lock anew (another tab may have
// written while this page held none). Only the main database file is read ahead, and only
// whole-page reads.
import { BlockReadAhead, partsOf, type StoredBlock } from './blockReadAhead';

const SQLITE_OK = 0;
const SQLITE_OPEN_MAIN_DB = 0x100;
const SQLITE_LOCK_NONE = 0;
/** The smallest page SQLite makes; shorter reads are of the file's header. */
const SMALLEST_PAGE = 512;

/** The file system's queue of IndexedDB work, as its own reads use it. */
interface Storage {
  q<T>(work: (stores: { blocks: StoreOfBlocks }) => Promise<T> | T): Promise<T>;
}

interface StoreOfBlocks {
  getAll(range: IDBKeyRange): Promise<StoredBlock[]>;
}

interface OpenFile {
  path: string;
  flags: number;
}

type Step = (this: FileSystem, ...args: never[]) => unknown;

interface FileSystem {
  mapIdToFile: Map<number, OpenFile>;
  jRead(fileId: number, data: Uint8Array, offset: number): Promise<number>;
}

interface FileSystemClass {
  create(...args: unknown[]): Promise<FileSystem>;
  prototype: FileSystem & Record<string, Step>;
}

interface StorageClass {
  create(...args: unknown[]): Promise<Storage>;
}

/** The steps after which a stored block may differ from what was fetched before. */
const CHANGING_STEPS = [
  'jOpen',
  'jClose',
  'jDelete',
  'jWrite',
  'jTruncate',
  'jSync',
  'jLock',
  'jFileControl',
] as const;

const AsyncFunction = (async () => {}).constructor;

const storageOf = new WeakMap<FileSystem, Storage>();
const readAheadOf = new WeakMap<FileSystem, Map<string, BlockReadAhead>>();

function dropAll(fileSystem: FileSystem): void {
  for (const ahead of readAheadOf.get(fileSystem)?.values() ?? []) ahead.drop();
}

function readAheadFor(fileSystem: FileSystem, storage: Storage, path: string): BlockReadAhead {
  let byPath = readAheadOf.get(fileSystem);
  if (!byPath) {
    byPath = new Map();
    readAheadOf.set(fileSystem, byPath);
  }
  let ahead = byPath.get(path);
  if (!ahead) {
    // Keys are [path, -offset, version]: a run from its last block down to its first, each
    // offset's versions newest first.
    ahead = new BlockReadAhead((run) =>
      storage.q(async ({ blocks }) => {
        const parts = await Promise.all(
          partsOf(run).map(({ from, to }) =>
            blocks.getAll(IDBKeyRange.bound([path, -to], [path, -from, Infinity])),
          ),
        );
        return parts.flat();
      }),
    );
    byPath.set(path, ahead);
  }
  return ahead;
}

let installed = false;

/** Makes the IndexedDB file system read pages ahead; before the first file system is made. */
export async function readPagesAhead(): Promise<void> {
  if (installed) return;
  installed = true;
  const { IDBBatchAtomicVFS, IDBContext } =
    (await import('@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js')) as unknown as {
      IDBBatchAtomicVFS: FileSystemClass;
      IDBContext: StorageClass;
    };
  noteEachStorage(IDBBatchAtomicVFS, IDBContext);
  const prototype = IDBBatchAtomicVFS.prototype;
  for (const name of CHANGING_STEPS) {
    const step = prototype[name]!;
    // The engine's bridge awaits a step only if it is an async function.
    prototype[name] =
      step instanceof AsyncFunction
        ? async function (this: FileSystem, ...args: never[]) {
            dropAll(this);
            try {
              return await step.apply(this, args);
            } finally {
              // Taking the lock re-reads the file's state from storage meanwhile.
              dropAll(this);
            }
          }
        : function (this: FileSystem, ...args: never[]) {
            dropAll(this);
            return step.apply(this, args);
          };
  }
  const unlock = prototype.jUnlock!;
  prototype.jUnlock = async function (this: FileSystem, ...args: never[]) {
    // Nothing kept while the file is unlocked: the next lock would drop it anyway.
    if ((args as unknown as [number, number])[1] === SQLITE_LOCK_NONE) dropAll(this);
    return unlock.apply(this, args);
  };
  const read = prototype.jRead;
  prototype.jRead = async function (fileId, data, offset) {
    const file = this.mapIdToFile.get(fileId);
    const storage = storageOf.get(this);
    const size = data.byteLength;
    if (
      !file ||
      !storage ||
      !(file.flags & SQLITE_OPEN_MAIN_DB) ||
      size < SMALLEST_PAGE ||
      offset % size
    )
      return read.call(this, fileId, data, offset);
    const found = await readAheadFor(this, storage, file.path).read(offset, size);
    if (!found) return read.call(this, fileId, data, offset);
    data.set(found);
    return SQLITE_OK;
  };
}

/**
 * Notes the IndexedDB queue each file system makes for itself: the file system keeps it private,
 * and makes it, with the class's own `create`, while it is being constructed.
 */
function noteEachStorage(fileSystems: FileSystemClass, storages: StorageClass): void {
  let making: Promise<Storage>[] | null = null;
  const createStorage = storages.create;
  storages.create = function (...args: unknown[]) {
    const made = createStorage.apply(this, args);
    making?.push(made);
    return made;
  };
  const createFileSystem = fileSystems.create;
  fileSystems.create = async function (...args: unknown[]) {
    const made: Promise<Storage>[] = [];
    making = made;
    let creating: Promise<FileSystem>;
    try {
      creating = createFileSystem.apply(this, args);
    } finally {
      making = null;
    }
    const fileSystem = await creating;
    // Read ahead only through the one queue the file system itself uses.
    if (made.length === 1) storageOf.set(fileSystem, await made[0]!);
    return fileSystem;
  };
}
