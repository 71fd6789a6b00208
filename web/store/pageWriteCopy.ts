// The storage library's IndexedDB file system copies each page SQLite writes twice out of the
// engine's memory: once into a copy it keeps only for files other than the database, and once into
// the block it stores. A long fragment's keystroke writes about fifty 16 KiB pages, each copied on
// the page's only thread. Its write step is handed the page as a view whose copy is made once and
// handed out for both; what is stored is the same block, byte for byte, in the same transaction.
// (The file system keeps its store private, so a subclass cannot write the block itself.)

/** The page as the write step reads it: its length and copies of it. */
interface PageData {
  length: number;
  byteLength: number;
  slice(): Uint8Array;
}

/** A page whose every `slice()` is one copy, made on the first. */
export class CopiedOncePage implements PageData {
  private copy: Uint8Array | null = null;
  readonly length: number;
  readonly byteLength: number;

  constructor(private readonly page: { length: number; slice(): Uint8Array }) {
    this.length = page.length;
    this.byteLength = page.length;
  }

  slice(): Uint8Array {
    this.copy ??= this.page.slice();
    return this.copy;
  }
}

type WriteStep = (fileId: number, page: PageData, offset: number) => number;

let wrapped = false;

/** Makes the IndexedDB file system copy each written page once; before the first file opens. */
export async function copyWrittenPagesOnce(): Promise<void> {
  if (wrapped) return;
  wrapped = true;
  const { IDBBatchAtomicVFS } =
    (await import('@journeyapps/wa-sqlite/src/examples/IDBBatchAtomicVFS.js')) as unknown as {
      IDBBatchAtomicVFS: { prototype: { jWrite: WriteStep } };
    };
  const write = IDBBatchAtomicVFS.prototype.jWrite;
  IDBBatchAtomicVFS.prototype.jWrite = function (fileId, page, offset) {
    return write.call(this, fileId, new CopiedOncePage(page), offset);
  };
}
