import { DatabaseError } from '../store/databaseError';
import { findTable, type StoredRow, type TableSpec } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';

const snippets = findTable('snippets')!;

/**
 * The row-level rules: a user reads and changes only the rows that belong to them; anyone may read a
 * shared snippet with its own fragments and the tags it names.
 */
export class RowPolicies {
  constructor(private readonly rows: RowStore) {}

  owner(table: TableSpec, row: StoredRow): string | null {
    return (row[table.ownerColumn] as string | null) ?? null;
  }

  /** A reader for one request; it looks up shared snippets at most once. */
  reader(table: TableSpec, userId: string | null): (row: StoredRow) => boolean {
    const own = (row: StoredRow) => userId !== null && this.owner(table, row) === userId;
    if (table.name === 'snippets') return (row) => own(row) || row.is_shared === 1;
    if (table.name === 'fragments') {
      return (row) => {
        if (own(row)) return true;
        const snippet = this.rows.get(snippets, String(row.snippet_id));
        return snippet?.is_shared === 1 && snippet.user_id === row.user_id;
      };
    }
    if (table.name === 'tags') {
      let shared: Set<string> | null = null;
      return (row) => {
        if (own(row)) return true;
        shared ??= this.sharedTagKeys();
        return shared.has(`${row.user_id}\u0000${row.id}`);
      };
    }
    return own;
  }

  private sharedTagKeys(): Set<string> {
    const keys = new Set<string>();
    for (const snippet of this.rows.where(snippets, 'is_shared', 1)) {
      if (!snippet.tags) continue;
      for (const tagId of JSON.parse(String(snippet.tags)) as (string | null)[]) {
        if (tagId !== null) keys.add(`${snippet.user_id}\u0000${tagId}`);
      }
    }
    return keys;
  }

  canChange(table: TableSpec, row: StoredRow, userId: string | null): boolean {
    return userId !== null && this.owner(table, row) === userId;
  }

  refusal(table: TableSpec, userId: string | null, kind: 'check' | 'using'): DatabaseError {
    const suffix = kind === 'using' ? ' (USING expression)' : '';
    return new DatabaseError(
      userId === null ? 401 : 403,
      '42501',
      `new row violates row-level security policy${suffix} for table "${table.name}"`,
    );
  }
}
