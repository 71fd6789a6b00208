import type { ColumnSpec, StoredRow } from '../store/publicTables';
import { toStoredValue } from '../store/values';
import type { Filter, OrderTerm, SelectedColumn } from './queryParams';

type Stored = string | number | null;

function literal(column: ColumnSpec, text: string): Stored {
  return toStoredValue(column, text);
}

function compare(a: Stored, b: Stored): number {
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  const left = String(a);
  const right = String(b);
  return left < right ? -1 : left > right ? 1 : 0;
}

function likePattern(pattern: string, caseInsensitive: boolean): RegExp {
  let source = '';
  for (const char of pattern) {
    if (char === '*' || char === '%') source += '[\\s\\S]*';
    else if (char === '_') source += '[\\s\\S]';
    else source += char.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  }
  return new RegExp(`^${source}$`, caseInsensitive ? 'i' : '');
}

/** A compiled filter: true, false, or null (SQL's unknown, which a negation keeps unknown). */
type Predicate = (row: StoredRow) => boolean | null;

function compile(filter: Filter): Predicate {
  const { column } = filter;
  const name = column.name;
  switch (filter.operator) {
    case 'is': {
      const word = String(filter.value).toLowerCase();
      if (word === 'null') return (row) => row[name] === null || row[name] === undefined;
      if (word === 'unknown') return (row) => row[name] === null || row[name] === undefined;
      const wanted = word === 'true' ? 1 : 0;
      return (row) => row[name] === wanted;
    }
    case 'in': {
      const values = (filter.value as string[]).map((text) => literal(column, text));
      return (row) =>
        row[name] === null ? null : values.some((value) => compare(row[name]!, value) === 0);
    }
    case 'like':
    case 'ilike': {
      const pattern = likePattern(String(filter.value), filter.operator === 'ilike');
      return (row) => (row[name] === null ? null : pattern.test(String(row[name])));
    }
    default: {
      const value = literal(column, String(filter.value));
      const test: Record<string, (order: number) => boolean> = {
        eq: (order) => order === 0,
        neq: (order) => order !== 0,
        gt: (order) => order > 0,
        gte: (order) => order >= 0,
        lt: (order) => order < 0,
        lte: (order) => order <= 0,
      };
      const check = test[filter.operator]!;
      return (row) =>
        row[name] === null || value === null ? null : check(compare(row[name]!, value));
    }
  }
}

/** Compiles the filters once (so a malformed value is refused before anything is touched). */
export function compileFilters(filters: readonly Filter[]): (row: StoredRow) => boolean {
  const predicates = filters.map((filter) => {
    const predicate = compile(filter);
    if (!filter.negated) return predicate;
    return (row: StoredRow) => {
      const result = predicate(row);
      return result === null ? null : !result;
    };
  });
  return (row) => predicates.every((predicate) => predicate(row) === true);
}

export function sortRows(rows: StoredRow[], order: readonly OrderTerm[]): StoredRow[] {
  if (order.length === 0) return rows;
  return [...rows].sort((a, b) => {
    for (const term of order) {
      const left = a[term.column.name] ?? null;
      const right = b[term.column.name] ?? null;
      if (left === null && right === null) continue;
      if (left === null) return term.nullsFirst ? -1 : 1;
      if (right === null) return term.nullsFirst ? 1 : -1;
      const result = compare(left, right);
      if (result !== 0) return term.descending ? -result : result;
    }
    return 0;
  });
}

/** Picks the selected columns of an answered row (already in API form). */
export function project(
  row: Record<string, unknown>,
  select: readonly SelectedColumn[],
  stripNulls: boolean,
) {
  const result: Record<string, unknown> = {};
  for (const { column, alias } of select) {
    const value = row[column.name];
    if (stripNulls && value === null) continue;
    result[alias] = value;
  }
  return result;
}
