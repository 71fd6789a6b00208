import { DatabaseError } from '../store/databaseError';
import { findColumn, type StoredRow, type TableSpec } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';
import { checkConstraints, defaultValue, toStoredValue } from '../store/values';
import type { RowPolicies } from './policies';
import type { RestQuery } from './queryParams';
import { candidateRows } from './candidateRows';
import { compileFilters, sortRows } from './rowFilters';

export type Resolution = 'merge' | 'ignore' | null;

export interface InsertOptions {
  columns: string[] | null;
  onConflict: string[] | null;
  resolution: Resolution;
  missingDefault: boolean;
}

type InputRow = Record<string, unknown>;

function unknownColumn(table: TableSpec, name: string): DatabaseError {
  return new DatabaseError(
    400,
    'PGRST204',
    `Could not find the '${name}' column of '${table.name}' in the schema cache`,
  );
}

function keyOf(row: StoredRow, columns: readonly string[]): string {
  return JSON.stringify(columns.map((name) => row[name] ?? null));
}

/** The table operations of the REST interface, with the row-level rules and constraints applied. */
export class TableAccess {
  constructor(
    private readonly rows: RowStore,
    private readonly policies: RowPolicies,
  ) {}

  /** Runs several operations as one; a throw undoes them all. */
  transaction<T>(work: () => T): T {
    return this.rows.transaction(work);
  }

  select(
    table: TableSpec,
    query: RestQuery,
    userId: string | null,
  ): { rows: StoredRow[]; total: number } {
    const matches = compileFilters(query.filters);
    const canRead = this.policies.reader(table, userId);
    const found = sortRows(
      candidateRows(this.rows, table, query.filters, userId, 'read').filter(
        (row) => canRead(row) && matches(row),
      ),
      query.order,
    );
    const end = query.limit === null ? undefined : query.offset + query.limit;
    return { rows: found.slice(query.offset, end), total: found.length };
  }

  insert(
    table: TableSpec,
    input: InputRow[],
    options: InsertOptions,
    userId: string | null,
  ): StoredRow[] {
    const conflictColumns = options.onConflict ?? ['id'];
    const keys = [['id'], ...table.uniqueKeys];
    if (options.onConflict && !keys.some((key) => key.join(',') === conflictColumns.join(','))) {
      throw new DatabaseError(
        400,
        '42P10',
        'there is no unique or exclusion constraint matching the ON CONFLICT specification',
      );
    }
    return this.rows.transaction(() => {
      const written: StoredRow[] = [];
      for (const item of input) {
        const given = options.columns ?? Object.keys(item);
        for (const name of Object.keys(item))
          if (!findColumn(table, name)) throw unknownColumn(table, name);
        const candidate: StoredRow = {};
        for (const column of table.columns) {
          const named = given.includes(column.name);
          const present = named && item[column.name] !== undefined;
          candidate[column.name] = present
            ? toStoredValue(column, item[column.name])
            : named && !options.missingDefault
              ? null
              : defaultValue(column, userId);
        }
        const existing = this.findByKey(table, conflictColumns, candidate);
        if (existing && options.resolution === null)
          throw this.duplicate(table, conflictColumns, candidate);
        if (existing && options.resolution === 'ignore') continue;
        if (existing) {
          if (!this.policies.canChange(table, existing, userId))
            throw this.policies.refusal(table, userId, 'using');
          const merged: StoredRow = { ...existing };
          for (const name of given) {
            if (findColumn(table, name) && item[name] !== undefined)
              merged[name] = candidate[name] ?? null;
          }
          this.write(table, existing, merged, userId);
          written.push(merged);
        } else {
          this.write(table, null, candidate, userId);
          written.push(candidate);
        }
      }
      return written;
    });
  }

  update(table: TableSpec, query: RestQuery, patch: InputRow, userId: string | null): StoredRow[] {
    for (const name of Object.keys(patch))
      if (!findColumn(table, name)) throw unknownColumn(table, name);
    const changes: StoredRow = {};
    for (const [name, value] of Object.entries(patch)) {
      if (value !== undefined) changes[name] = toStoredValue(findColumn(table, name)!, value);
    }
    const matches = compileFilters(query.filters);
    return this.rows.transaction(() => {
      const targets = candidateRows(this.rows, table, query.filters, userId, 'change').filter(
        (row) => this.policies.canChange(table, row, userId) && matches(row),
      );
      return targets.map((row) => {
        const next = { ...row, ...changes };
        this.write(table, row, next, userId);
        return next;
      });
    });
  }

  delete(table: TableSpec, query: RestQuery, userId: string | null): StoredRow[] {
    const matches = compileFilters(query.filters);
    return this.rows.transaction(() => {
      const targets = candidateRows(this.rows, table, query.filters, userId, 'change').filter(
        (row) => this.policies.canChange(table, row, userId) && matches(row),
      );
      for (const row of targets) this.rows.delete(table, row);
      return targets;
    });
  }

  /** Stores a new or changed row after the owner rule, the constraints and the unique keys. */
  private write(
    table: TableSpec,
    before: StoredRow | null,
    after: StoredRow,
    userId: string | null,
  ): void {
    if (!this.policies.canChange(table, after, userId))
      throw this.policies.refusal(table, userId, 'check');
    checkConstraints(table, after);
    for (const key of [['id'], ...table.uniqueKeys]) {
      const clash = this.findByKey(table, key, after);
      if (clash && clash.id !== before?.id) throw this.duplicate(table, key, after);
    }
    if (before) this.rows.update(table, String(before.id), before, after);
    else this.rows.insert(table, after);
  }

  private findByKey(
    table: TableSpec,
    columns: readonly string[],
    row: StoredRow,
  ): StoredRow | undefined {
    if (columns.length === 1 && columns[0] === 'id') {
      return row.id === null ? undefined : this.rows.get(table, String(row.id));
    }
    if (columns.some((name) => row[name] === null || row[name] === undefined)) return undefined;
    const wanted = keyOf(row, columns);
    return this.rows
      .where(table, columns[0]!, row[columns[0]!]!)
      .find((candidate) => keyOf(candidate, columns) === wanted);
  }

  private duplicate(table: TableSpec, columns: readonly string[], row: StoredRow): DatabaseError {
    const name =
      columns.length === 1 && columns[0] === 'id'
        ? `${table.name}_pkey`
        : `${table.name}_${columns.join('_')}_key`;
    return new DatabaseError(
      409,
      '23505',
      `duplicate key value violates unique constraint "${name}"`,
      `Key (${columns.join(', ')})=(${columns.map((column) => String(row[column] ?? '')).join(', ')}) already exists.`,
    );
  }
}
