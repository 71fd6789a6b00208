import type Database from 'better-sqlite3';
import { PUBLIC_TABLES, storageTableName, type ColumnSpec, type TableSpec } from './publicTables';

const AUTH_TABLES = `
CREATE TABLE IF NOT EXISTS auth_users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  encrypted_password TEXT,
  email_confirmed_at TEXT,
  confirmation_sent_at TEXT,
  recovery_sent_at TEXT,
  last_sign_in_at TEXT,
  app_metadata TEXT NOT NULL DEFAULT '{}',
  user_metadata TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_identities (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  provider TEXT NOT NULL,
  provider_id TEXT NOT NULL,
  identity_data TEXT NOT NULL DEFAULT '{}',
  last_sign_in_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (provider, provider_id)
);
CREATE TABLE IF NOT EXISTS auth_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  amr_method TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  revoked_at TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_session ON auth_refresh_tokens (session_id);
CREATE TABLE IF NOT EXISTS auth_flow_states (
  id TEXT PRIMARY KEY,
  user_id TEXT,
  provider TEXT NOT NULL,
  authentication_method TEXT NOT NULL,
  code_challenge TEXT,
  code_challenge_method TEXT,
  redirect_to TEXT,
  auth_code TEXT UNIQUE,
  auth_code_issued_at TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_one_time_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  token_type TEXT NOT NULL,
  flow_state_id TEXT,
  redirect_to TEXT,
  created_at TEXT NOT NULL,
  used_at TEXT
);
CREATE TABLE IF NOT EXISTS mail_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  links TEXT NOT NULL,
  kind TEXT NOT NULL,
  created_at TEXT NOT NULL
);
`;

const SYNC_TABLES = `
CREATE TABLE IF NOT EXISTS sync_oplog (
  op_id INTEGER PRIMARY KEY AUTOINCREMENT,
  bucket TEXT NOT NULL,
  op TEXT NOT NULL,
  object_type TEXT,
  object_id TEXT,
  data TEXT,
  checksum INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sync_oplog_bucket ON sync_oplog (bucket, op_id);
CREATE INDEX IF NOT EXISTS sync_oplog_object ON sync_oplog (bucket, object_type, object_id);
CREATE TABLE IF NOT EXISTS sync_buckets (
  bucket TEXT PRIMARY KEY,
  checksum INTEGER NOT NULL,
  op_count INTEGER NOT NULL,
  last_op_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sync_write_checkpoints (
  user_id TEXT NOT NULL,
  client_id TEXT NOT NULL,
  checkpoint INTEGER NOT NULL,
  PRIMARY KEY (user_id, client_id)
);
`;

const ANALYTICS_TABLES = `
CREATE TABLE IF NOT EXISTS analytics_events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  endpoint TEXT NOT NULL,
  event TEXT NOT NULL,
  distinct_id TEXT,
  properties TEXT NOT NULL,
  received_at TEXT NOT NULL
);
`;

function sqliteType(column: ColumnSpec): string {
  return column.type === 'integer' || column.type === 'boolean' ? 'INTEGER' : 'TEXT';
}

function publicTableDdl(table: TableSpec): string {
  const columns = table.columns.map((column) => {
    const primary = column.name === 'id' ? ' PRIMARY KEY' : '';
    return `"${column.name}" ${sqliteType(column)}${primary}`;
  });
  const name = storageTableName(table);
  const owner = `CREATE INDEX IF NOT EXISTS "${name}_owner" ON "${name}" ("${table.ownerColumn}");`;
  return `CREATE TABLE IF NOT EXISTS "${name}" (${columns.join(', ')});\n${owner}`;
}

/** Each entry brings the database from version i to i + 1. */
const MIGRATIONS: ((db: Database.Database) => void)[] = [
  (db) => {
    db.exec(AUTH_TABLES);
    db.exec(SYNC_TABLES);
    db.exec(ANALYTICS_TABLES);
    for (const table of PUBLIC_TABLES) db.exec(publicTableDdl(table));
  },
  (db) => {
    // Fragments are read by snippet on every open snippet and public page.
    db.exec('CREATE INDEX IF NOT EXISTS public_fragments_snippet ON public_fragments (snippet_id)');
  },
];

export function applyMigrations(db: Database.Database): void {
  const current = db.pragma('user_version', { simple: true }) as number;
  for (let version = current; version < MIGRATIONS.length; version++) {
    db.transaction(() => {
      MIGRATIONS[version]!(db);
      db.pragma(`user_version = ${version + 1}`);
    })();
  }
}
