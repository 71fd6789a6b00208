import type Database from 'better-sqlite3';
import type { Sqlite } from './database';
import { PUBLIC_TABLES, storageTableName, type StoredRow, type TableSpec } from './publicTables';

type Statement = Database.Statement<unknown[]>;

interface TableStatements {
  all: Statement;
  byId: Statement;
  byOwner: Statement;
  insert: Statement;
  update: Statement;
  remove: Statement;
  clear: Statement;
}

/** Hears every row write, so the sync side can follow the tables without the store knowing it. */
export interface RowWriteListener {
  /** Inside the write's transaction: what it records commits or rolls back with the row. */
  rowWritten(table: TableSpec, before: StoredRow | null, after: StoredRow | null): void;
  /** Once the outermost transaction has committed: the owners whose rows it changed. */
  ownersChanged(userIds: string[]): void;
}

/**
 * Reads and writes the rows of the public tables. The listener hears every write in the same
 * transaction, and once the outermost transaction commits, which owners' rows changed.
 */
export class RowStore {
  private readonly statements = new Map<string, TableStatements>();
  private readonly whereStatements = new Map<string, Statement>();
  private pendingNotifications: string[] | null = null;

  constructor(
    private readonly db: Sqlite,
    private readonly listener: RowWriteListener,
  ) {
    for (const table of PUBLIC_TABLES) this.statements.set(table.name, this.prepare(table));
  }

  private prepare(table: TableSpec): TableStatements {
    const name = `"${storageTableName(table)}"`;
    const columns = table.columns.map((column) => `"${column.name}"`);
    return {
      all: this.db.prepare(`SELECT * FROM ${name} ORDER BY rowid`),
      byId: this.db.prepare(`SELECT * FROM ${name} WHERE id = ?`),
      byOwner: this.db.prepare(
        `SELECT * FROM ${name} WHERE "${table.ownerColumn}" = ? ORDER BY rowid`,
      ),
      insert: this.db.prepare(
        `INSERT INTO ${name} (${columns.join(', ')}) VALUES (${columns.map((column) => `@${column.slice(1, -1)}`).join(', ')})`,
      ),
      update: this.db.prepare(
        `UPDATE ${name} SET ${columns.map((column) => `${column} = @${column.slice(1, -1)}`).join(', ')} WHERE id = @__previous_id`,
      ),
      remove: this.db.prepare(`DELETE FROM ${name} WHERE id = ?`),
      clear: this.db.prepare(`DELETE FROM ${name}`),
    };
  }

  private for(table: TableSpec): TableStatements {
    return this.statements.get(table.name)!;
  }

  all(table: TableSpec): StoredRow[] {
    return this.for(table).all.all() as StoredRow[];
  }

  get(table: TableSpec, id: string): StoredRow | undefined {
    return this.for(table).byId.get(id) as StoredRow | undefined;
  }

  ownedBy(table: TableSpec, userId: string): StoredRow[] {
    return this.for(table).byOwner.all(userId) as StoredRow[];
  }

  /** Rows whose column equals a value; the column must be one of the table's own. */
  where(table: TableSpec, column: string, value: string | number): StoredRow[] {
    if (!table.columns.some((spec) => spec.name === column)) {
      throw new Error(`Unknown column ${table.name}.${column}`);
    }
    const key = `${table.name}.${column}`;
    let statement = this.whereStatements.get(key);
    if (!statement) {
      statement = this.db.prepare(
        `SELECT * FROM "${storageTableName(table)}" WHERE "${column}" = ? ORDER BY rowid`,
      );
      this.whereStatements.set(key, statement);
    }
    return statement.all(value) as StoredRow[];
  }

  insert(table: TableSpec, row: StoredRow): void {
    this.transaction(() => {
      this.for(table).insert.run(this.complete(table, row));
      this.noteChange(table, null, row);
    });
  }

  /** Replaces the stored row that had id `previousId` (the new row may carry another id). */
  update(table: TableSpec, previousId: string, before: StoredRow, after: StoredRow): void {
    this.transaction(() => {
      this.for(table).update.run({ ...this.complete(table, after), __previous_id: previousId });
      this.noteChange(table, before, after);
    });
  }

  delete(table: TableSpec, row: StoredRow): void {
    this.transaction(() => {
      this.for(table).remove.run(String(row.id));
      this.noteChange(table, row, null);
    });
  }

  /** Deletes every row of every public table (test reset). */
  clearAll(): void {
    this.transaction(() => {
      for (const table of PUBLIC_TABLES) this.for(table).clear.run();
    });
  }

  /** Runs `work` in one transaction; nested calls join the outer one. */
  transaction<T>(work: () => T): T {
    if (this.pendingNotifications) return work();
    this.pendingNotifications = [];
    let touched: string[] = [];
    try {
      const result = this.db.transaction(work)();
      touched = this.pendingNotifications;
      return result;
    } finally {
      this.pendingNotifications = null;
      if (touched.length > 0) this.listener.ownersChanged(touched);
    }
  }

  private noteChange(table: TableSpec, before: StoredRow | null, after: StoredRow | null): void {
    this.listener.rowWritten(table, before, after);
    for (const row of [before, after]) {
      const owner = row?.[table.ownerColumn];
      if (typeof owner === 'string' && owner) this.pendingNotifications?.push(owner);
    }
  }

  private complete(table: TableSpec, row: StoredRow): StoredRow {
    const full: StoredRow = {};
    for (const column of table.columns) full[column.name] = row[column.name] ?? null;
    return full;
  }
}
