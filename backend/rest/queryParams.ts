import { DatabaseError } from '../store/databaseError';
import { findColumn, type ColumnSpec, type TableSpec } from '../store/publicTables';

export type FilterOperator =
  'eq' | 'neq' | 'gt' | 'gte' | 'lt' | 'lte' | 'like' | 'ilike' | 'is' | 'in';

export interface Filter {
  column: ColumnSpec;
  operator: FilterOperator;
  negated: boolean;
  /** The literal text, or the list of texts for `in`. */
  value: string | string[];
}

export interface OrderTerm {
  column: ColumnSpec;
  descending: boolean;
  nullsFirst: boolean;
}

export interface SelectedColumn {
  column: ColumnSpec;
  alias: string;
}

export interface RestQuery {
  select: SelectedColumn[];
  filters: Filter[];
  order: OrderTerm[];
  limit: number | null;
  offset: number;
  onConflict: string[] | null;
  columns: string[] | null;
}

const OPERATORS = new Set<FilterOperator>([
  'eq',
  'neq',
  'gt',
  'gte',
  'lt',
  'lte',
  'like',
  'ilike',
  'is',
  'in',
]);
const RESERVED = new Set([
  'select',
  'order',
  'limit',
  'offset',
  'on_conflict',
  'columns',
  'apikey',
]);

function parseError(message: string, details: string | null = null): DatabaseError {
  return new DatabaseError(400, 'PGRST100', message, details);
}

function unknownColumn(table: TableSpec, name: string): DatabaseError {
  return new DatabaseError(400, '42703', `column ${table.name}.${name} does not exist`);
}

function columnOf(table: TableSpec, name: string): ColumnSpec {
  const column = findColumn(table, name.trim());
  if (!column) throw unknownColumn(table, name.trim());
  return column;
}

/** Splits `a,"b,c",d` on commas outside double quotes; quotes and backslash escapes are removed. */
export function splitList(text: string): string[] {
  const items: string[] = [];
  let current = '';
  let quoted = false;
  let wasQuoted = false;
  for (let i = 0; i < text.length; i++) {
    const char = text[i]!;
    if (quoted) {
      if (char === '\\' && i + 1 < text.length) current += text[++i];
      else if (char === '"') quoted = false;
      else current += char;
    } else if (char === '"') {
      quoted = true;
      wasQuoted = true;
    } else if (char === ',') {
      items.push(wasQuoted ? current : current.trim());
      current = '';
      wasQuoted = false;
    } else current += char;
  }
  if (quoted) throw parseError(`"failed to parse list (${text})"`, 'unterminated quoted value');
  items.push(wasQuoted ? current : current.trim());
  return items;
}

function parseFilter(table: TableSpec, name: string, raw: string): Filter {
  const column = columnOf(table, name);
  let rest = raw;
  let negated = false;
  if (rest.startsWith('not.')) {
    negated = true;
    rest = rest.slice(4);
  }
  const dot = rest.indexOf('.');
  const operator = (dot < 0 ? rest : rest.slice(0, dot)) as FilterOperator;
  if (dot < 0 || !OPERATORS.has(operator)) {
    throw parseError(
      `"failed to parse filter (${raw})" (line 1, column 1)`,
      `unknown or missing operator in "${raw}"`,
    );
  }
  const literal = rest.slice(dot + 1);
  if (column.type === 'text_list' && operator !== 'is') {
    throw new DatabaseError(400, '42883', `operator does not exist: text[] ${operator} unknown`);
  }
  if (operator === 'in') {
    if (!literal.startsWith('(') || !literal.endsWith(')')) {
      throw parseError(
        `"failed to parse filter (${raw})" (line 1, column 4)`,
        'expecting "(" and ")" around the list',
      );
    }
    const inner = literal.slice(1, -1);
    return { column, operator, negated, value: inner === '' ? [] : splitList(inner) };
  }
  if (operator === 'is' && !['null', 'true', 'false', 'unknown'].includes(literal.toLowerCase())) {
    throw parseError(
      `"failed to parse filter (${raw})" (line 1, column 4)`,
      'expecting null, true, false or unknown',
    );
  }
  return { column, operator, negated, value: literal };
}

function parseOrder(table: TableSpec, raw: string): OrderTerm[] {
  return raw.split(',').map((term) => {
    const [name = '', ...modifiers] = term.trim().split('.');
    const column = columnOf(table, name);
    let descending = false;
    let nullsFirst: boolean | null = null;
    for (const modifier of modifiers) {
      if (modifier === 'asc') descending = false;
      else if (modifier === 'desc') descending = true;
      else if (modifier === 'nullsfirst') nullsFirst = true;
      else if (modifier === 'nullslast') nullsFirst = false;
      else
        throw parseError(
          `"failed to parse order (${raw})" (line 1, column 1)`,
          `unknown modifier "${modifier}"`,
        );
    }
    return { column, descending, nullsFirst: nullsFirst ?? descending };
  });
}

function parseSelect(table: TableSpec, raw: string | null): SelectedColumn[] {
  const text = (raw ?? '*').trim();
  if (text.includes('(')) {
    throw new DatabaseError(
      400,
      'PGRST200',
      `Could not find a relationship for the embedding in '${table.name}' in the schema cache`,
    );
  }
  const selected: SelectedColumn[] = [];
  for (const item of text.split(',')) {
    const part = item.trim();
    if (part === '*' || part === '') {
      for (const column of table.columns) selected.push({ column, alias: column.name });
      continue;
    }
    const [alias, name] = part.includes(':') ? part.split(':', 2) : [part, part];
    selected.push({ column: columnOf(table, name!), alias: alias!.trim() });
  }
  return selected;
}

function parseCount(name: string, raw: string | null): number | null {
  if (raw === null) return null;
  if (!/^\d+$/.test(raw)) throw parseError(`"failed to parse ${name} parameter (${raw})"`);
  return Number(raw);
}

/** Reads PostgREST's query string for one table; refuses unknown columns and malformed filters. */
export function parseRestQuery(table: TableSpec, params: URLSearchParams): RestQuery {
  const filters: Filter[] = [];
  for (const [name, value] of params) {
    if (RESERVED.has(name)) continue;
    if (
      name === 'or' ||
      name === 'and' ||
      name.startsWith('not.or') ||
      name.startsWith('not.and')
    ) {
      throw parseError('"logic trees (or/and) are not supported by this server"');
    }
    filters.push(parseFilter(table, name, value));
  }
  const order = params.get('order');
  const onConflict = params.get('on_conflict');
  const columns = params.get('columns');
  return {
    select: parseSelect(table, params.get('select')),
    filters,
    order: order ? parseOrder(table, order) : [],
    limit: parseCount('limit', params.get('limit')),
    offset: parseCount('offset', params.get('offset')) ?? 0,
    onConflict: onConflict ? onConflict.split(',').map((name) => columnOf(table, name).name) : null,
    columns: columns
      ? splitList(columns).map((name) => {
          if (!findColumn(table, name)) {
            throw new DatabaseError(
              400,
              'PGRST204',
              `Could not find the '${name}' column of '${table.name}' in the schema cache`,
            );
          }
          return name;
        })
      : null,
  };
}
