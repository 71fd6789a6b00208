import { importLanguageRules } from './importLanguageRules';
import { readImportFile, type ImportFormat, type ImportRecord } from './importRecords';

export interface ReadImportRequest {
  file: Blob;
  format: ImportFormat;
}

export type ReadImportReply =
  | { kind: 'records'; records: ImportRecord[] }
  | { kind: 'done' }
  | { kind: 'failed'; message: string };

/**
 * Records per reply: the page takes each reply as one task, so a whole 60 MB file in one would
 * block it for as long as copying that takes.
 */
export const RECORDS_PER_REPLY = 50;

/**
 * Reads and checks an import file and posts its records in parts, then "done", or one "failed"
 * with the message the import reports. The import file worker runs this for each request.
 */
export async function answerReadImport(
  { file, format }: ReadImportRequest,
  post: (reply: ReadImportReply) => void,
): Promise<void> {
  let records: ImportRecord[];
  try {
    records = readImportFile(await file.text(), format, importLanguageRules);
  } catch (error) {
    post({ kind: 'failed', message: error instanceof Error ? error.message : String(error) });
    return;
  }
  for (let start = 0; start < records.length; start += RECORDS_PER_REPLY)
    post({ kind: 'records', records: records.slice(start, start + RECORDS_PER_REPLY) });
  post({ kind: 'done' });
}
