import { answerReadImport, type ReadImportReply } from './importFileReader';
import type { ImportFormat, ImportRecord } from './importRecords';

/**
 * The checked records of an import file, read and parsed in a worker: a large file takes seconds
 * to parse, which would otherwise freeze the page. Where there are no workers (unit tests) the
 * same reader runs in the page. Rejects with the message the import reports.
 */
export function readImportRecords(file: Blob, format: ImportFormat): Promise<ImportRecord[]> {
  return new Promise((resolve, reject) => {
    const records: ImportRecord[] = [];
    let worker: Worker | null = null;
    const fail = (message: string) => {
      worker?.terminate();
      reject(new Error(message));
    };
    const take = (reply: ReadImportReply) => {
      if (reply.kind === 'records') {
        records.push(...reply.records);
      } else if (reply.kind === 'done') {
        worker?.terminate();
        resolve(records);
      } else fail(reply.message);
    };
    if (typeof Worker === 'undefined') {
      void answerReadImport({ file, format }, take);
      return;
    }
    worker = new Worker(new URL('./importFile.worker.ts', import.meta.url), { type: 'module' });
    worker.onmessage = (event: MessageEvent<ReadImportReply>) => take(event.data);
    worker.onmessageerror = () => fail('The import file could not be passed to the page');
    worker.onerror = (event) => {
      event.preventDefault();
      fail(event.message || 'The import file could not be read');
    };
    worker.postMessage({ file, format });
  });
}
