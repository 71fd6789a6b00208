import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { DATABASE_FILE_NAME, damagedDatabase } from './dataFolder';
import { applyMigrations } from './migrations';

export type Sqlite = Database.Database;

export interface DatabaseLocation {
  /** Folder that holds the database file; ignored when `memory` is set. */
  dataDir?: string;
  memory: boolean;
}

/** Opens the backend's one SQLite database and brings its tables up to date. */
export function openDatabase(location: DatabaseLocation): Sqlite {
  let db: Sqlite;
  if (location.memory || !location.dataDir) {
    db = new Database(':memory:');
  } else {
    fs.mkdirSync(location.dataDir, { recursive: true });
    const file = path.join(location.dataDir, DATABASE_FILE_NAME);
    db = new Database(file);
    try {
      db.pragma('journal_mode = WAL');
      db.pragma('synchronous = NORMAL');
      configure(db);
    } catch (error) {
      db.close();
      const code = (error as { code?: string }).code;
      if (code === 'SQLITE_NOTADB' || code === 'SQLITE_CORRUPT')
        throw damagedDatabase(file, (error as Error).message);
      throw error;
    }
    return db;
  }
  configure(db);
  return db;
}

function configure(db: Sqlite): void {
  db.pragma('foreign_keys = OFF');
  db.pragma('busy_timeout = 5000');
  applyMigrations(db);
}
