import { findTable, type StoredRow, type TableSpec } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';
import { toStoredValue } from '../store/values';
import type { Filter } from './queryParams';

const snippets = findTable('snippets')!;
const fragments = findTable('fragments')!;
const tags = findTable('tags')!;

function present(rows: (StoredRow | undefined)[]): StoredRow[] {
  return rows.filter((row): row is StoredRow => row !== undefined);
}

function unique(rows: StoredRow[]): StoredRow[] {
  const seen = new Set<string>();
  return rows.filter((row) => !seen.has(String(row.id)) && seen.add(String(row.id)));
}

function idsWanted(filters: readonly Filter[]): string[] | null {
  const filter = filters.find(
    (candidate) =>
      candidate.column.name === 'id' &&
      !candidate.negated &&
      (candidate.operator === 'eq' || candidate.operator === 'in'),
  );
  if (!filter) return null;
  const values = Array.isArray(filter.value) ? filter.value : [filter.value];
  return values.map((value) => String(toStoredValue(filter.column, value)));
}

/** Rows others may read: shared snippets, their own fragments and the tags they name. */
function publicRows(rows: RowStore, table: TableSpec, filters: readonly Filter[]): StoredRow[] {
  if (table !== snippets && table !== fragments && table !== tags) return [];
  const shared = rows.where(snippets, 'is_shared', 1);
  if (table === snippets) return shared;
  if (table === fragments) {
    const bySnippet = filters.find(
      (filter) =>
        filter.column.name === 'snippet_id' && filter.operator === 'eq' && !filter.negated,
    );
    const wanted = bySnippet ? shared.filter((snippet) => snippet.id === bySnippet.value) : shared;
    return wanted.flatMap((snippet) => rows.where(fragments, 'snippet_id', String(snippet.id)));
  }
  const tagIds = shared.flatMap((snippet) => JSON.parse(String(snippet.tags ?? '[]')) as string[]);
  return present([...new Set(tagIds)].map((id) => rows.get(tags, id)));
}

/**
 * A superset of the rows a request can touch, read with indexed lookups rather than the whole
 * table; the row rules and filters are applied to it afterwards.
 */
export function candidateRows(
  rows: RowStore,
  table: TableSpec,
  filters: readonly Filter[],
  userId: string | null,
  purpose: 'read' | 'change',
): StoredRow[] {
  const ids = idsWanted(filters);
  if (ids) return unique(present(ids.map((id) => rows.get(table, id))));
  // Any plain equality narrows the rows to read, whoever they belong to.
  const equality = filters.find(
    (filter) => filter.operator === 'eq' && !filter.negated && filter.column.type !== 'text_list',
  );
  const value = equality ? toStoredValue(equality.column, equality.value) : null;
  if (equality && value !== null) return rows.where(table, equality.column.name, value);
  const own = userId ? rows.ownedBy(table, userId) : [];
  if (purpose === 'change') return own;
  return unique([...own, ...publicRows(rows, table, filters)]);
}
