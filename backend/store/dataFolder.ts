import fs from 'node:fs';
import path from 'node:path';

/** The backend's one database file in its data folder. */
export const DATABASE_FILE_NAME = 'backend.sqlite';

const SQLITE_HEADER = Buffer.from('SQLite format 3\0', 'latin1');

/** A data folder or database file the backend cannot use; its message names the path. */
export class DataFolderError extends Error {}

/**
 * Checks, before anything is written, that the data folder can hold the backend's files and that a
 * database file already in it is an SQLite database: the start stops with a message naming what is
 * wrong and leaves every file as it is.
 */
export function checkDataFolder(dataDir: string): void {
  let stat: fs.Stats | undefined;
  try {
    stat = fs.statSync(dataDir);
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'ENOENT') throw describe(dataDir, error);
  }
  if (stat && !stat.isDirectory())
    throw new DataFolderError(`The data folder ${dataDir} is not a folder.`);
  if (!stat) {
    try {
      fs.mkdirSync(dataDir, { recursive: true });
    } catch (error) {
      throw describe(dataDir, error, 'cannot be created');
    }
  }
  try {
    fs.accessSync(dataDir, fs.constants.R_OK | fs.constants.W_OK | fs.constants.X_OK);
  } catch (error) {
    throw describe(dataDir, error, 'is not writable');
  }
  checkDatabaseFile(path.join(dataDir, DATABASE_FILE_NAME));
}

function checkDatabaseFile(file: string): void {
  let handle: number;
  try {
    handle = fs.openSync(file, 'r');
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'ENOENT') return;
    throw new DataFolderError(
      `The database file ${file} cannot be read (${(error as Error).message}).`,
    );
  }
  try {
    const header = Buffer.alloc(SQLITE_HEADER.length);
    const read = fs.readSync(handle, header, 0, header.length, 0);
    // SQLite treats an empty file as a new database.
    if (read === 0) return;
    if (read < header.length || !header.equals(SQLITE_HEADER)) throw damagedDatabase(file);
  } finally {
    fs.closeSync(handle);
  }
}

export function damagedDatabase(file: string, detail?: string): DataFolderError {
  return new DataFolderError(
    `The database file ${file} is damaged or not a database${detail ? ` (${detail})` : ''}. ` +
      'It was left as it is: restore it from a backup, or move it away to start with an empty database.',
  );
}

function describe(dataDir: string, error: unknown, what = 'cannot be used'): DataFolderError {
  const code = (error as NodeJS.ErrnoException).code;
  return new DataFolderError(
    `The data folder ${dataDir} ${what} (${code ?? (error as Error).message}). ` +
      'Choose another one with TAVRIN_DATA_DIR or --data-dir.',
  );
}
