// The database engine's script binds a text as a C string and reads one back as a C string, so a
// text holding a NUL character ("a\u0000b") was stored and read as "a": a pasted or imported
// snippet lost everything after the first one. Texts are bound and read here with their length.
// That also spares the script's search for a long text's end, a loop over every byte of a fragment
// in the page's own code on each read. (The connection's class is not in the package's public
// entry; the alias names the very file the sync layer itself loads.)
import { SQLiteError, SQLITE_NOMEM, SQLITE_OK } from '@journeyapps/wa-sqlite';
import { RawSqliteConnection } from '@sync-statement-runner';

interface EngineModule {
  HEAPU8: Uint8Array;
  cwrap(name: string, returns: string, args: string[]): (...args: number[]) => number;
  ccall(name: string, returns: string, args: string[], values: unknown[]): unknown;
  _sqlite3_malloc(bytes: number): number;
  _getSqliteFree(): number;
}

interface TextApi {
  bind_text(stmt: number, index: number, value: string): number;
  column_text(stmt: number, column: number): string;
}

type OpenApi = (module: EngineModule, ...rest: unknown[]) => Promise<TextApi>;

/** Up to this many bytes the engine's script decodes a text itself, faster than a decoder call. */
const SHORT_TEXT_BYTES = 16;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** Gives an opened engine's API text binding and reading that keep NUL characters. */
export function withWholeTexts(module: EngineModule, api: TextApi): void {
  const bindText = module.cwrap('sqlite3_bind_text', 'number', [
    'number',
    'number',
    'number',
    'number',
    'number',
  ]);
  const columnTextAt = module.cwrap('sqlite3_column_text', 'number', ['number', 'number']);
  const columnBytes = module.cwrap('sqlite3_column_bytes', 'number', ['number', 'number']);
  const databaseOf = module.cwrap('sqlite3_db_handle', 'number', ['number']);
  const free = module._getSqliteFree();
  const bindAsCString = api.bind_text.bind(api);
  const readAsCString = api.column_text.bind(api);

  api.bind_text = (stmt, index, value) => {
    if (typeof value !== 'string') return bindAsCString(stmt, index, value);
    const bytes = encoder.encode(value);
    // A byte more than the text, so an empty text has an address too (none would bind NULL).
    const at = module._sqlite3_malloc(bytes.byteLength + 1);
    if (at === 0) throw new SQLiteError('out of memory', SQLITE_NOMEM);
    module.HEAPU8.set(bytes, at);
    // The engine frees the copy once it is done with it, whatever the outcome.
    const result = bindText(stmt, index, at, bytes.byteLength, free);
    if (result === SQLITE_OK) return result;
    const message = module.ccall('sqlite3_errmsg', 'string', ['number'], [databaseOf(stmt)]);
    throw new SQLiteError(String(message), result);
  };

  api.column_text = (stmt, column) => {
    const at = columnTextAt(stmt, column);
    const length = columnBytes(stmt, column);
    const heap = module.HEAPU8;
    if (length > SHORT_TEXT_BYTES) return decoder.decode(heap.subarray(at, at + length));
    const text = readAsCString(stmt, column);
    // Every character takes at least one byte, so as many characters as bytes is the whole text.
    if (text.length === length || !heap.subarray(at, at + length).includes(0)) return text;
    return decoder.decode(heap.subarray(at, at + length));
  };
}

let wrapped = false;

/** Makes every connection opened from here on bind and read whole texts. */
export function keepTextsWhole(): void {
  if (wrapped) return;
  const prototype = RawSqliteConnection.prototype as unknown as { openSQLiteAPI?: OpenApi };
  const openApi = prototype.openSQLiteAPI;
  if (typeof openApi !== 'function') {
    console.warn('Texts holding a NUL character are cut there: the engine opener is missing');
    return;
  }
  wrapped = true;
  prototype.openSQLiteAPI = async function (module, ...rest) {
    const api = await openApi.call(this, module, ...rest);
    withWholeTexts(module, api);
    return api;
  };
}
