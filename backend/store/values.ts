import crypto from 'node:crypto';
import { DatabaseError, invalidInput } from './databaseError';
import type { ColumnSpec, StoredRow, TableSpec } from './publicTables';

const UUID_PATTERN = /^[0-9a-f]{8}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{4}-?[0-9a-f]{12}$/i;
const TRUE_WORDS = new Set(['t', 'true', 'y', 'yes', 'on', '1']);
const FALSE_WORDS = new Set(['f', 'false', 'n', 'no', 'off', '0']);
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;
// Dates only: a full ISO form, or "YYYY-MM-DD[ T]HH:MM[:SS[.fff]][zone]".
const TIMESTAMP_PATTERN =
  /^\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?\s*(Z|[+-]\d{2}(:?\d{2})?)?)?$/i;

export function isUuid(value: string): boolean {
  return UUID_PATTERN.test(value);
}

function normaliseUuid(value: string): string {
  const hex = value.replace(/-/g, '').toLowerCase();
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function scalarText(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value);
}

export function parseBoolean(value: unknown): number {
  if (typeof value === 'boolean') return value ? 1 : 0;
  const word = scalarText(value).trim().toLowerCase();
  if (TRUE_WORDS.has(word)) return 1;
  if (FALSE_WORDS.has(word)) return 0;
  throw invalidInput('boolean', scalarText(value));
}

export function parseInteger(value: unknown): number {
  const text = scalarText(value).trim();
  if (typeof value === 'boolean' || !/^[+-]?\d+$/.test(text)) throw invalidInput('integer', text);
  const number = Number(text);
  if (number < INT32_MIN || number > INT32_MAX) {
    throw new DatabaseError(400, '22003', `value "${text}" is out of range for type integer`);
  }
  return number;
}

export function parseUuid(value: unknown): string {
  const text = scalarText(value);
  if (typeof value !== 'string' || !isUuid(text)) throw invalidInput('uuid', text);
  return normaliseUuid(text);
}

export function parseTimestamp(value: unknown): string {
  const text = scalarText(value).trim();
  const date =
    typeof value === 'string' && TIMESTAMP_PATTERN.test(text)
      ? new Date(text.replace(' ', 'T'))
      : null;
  if (!date || Number.isNaN(date.getTime())) {
    throw new DatabaseError(
      400,
      '22007',
      `invalid input syntax for type timestamp with time zone: "${text}"`,
    );
  }
  return date.toISOString();
}

export function parseTextList(value: unknown): string {
  if (!Array.isArray(value)) {
    throw new DatabaseError(
      400,
      '22P02',
      `malformed array literal: "${scalarText(value)}"`,
      'Array value must start with "{" or dimension information.',
    );
  }
  const items = value.map((item) => {
    if (item === null) return null;
    if (typeof item === 'object')
      throw new DatabaseError(400, '22P02', `malformed array literal: "${JSON.stringify(value)}"`);
    return scalarText(item);
  });
  return JSON.stringify(items);
}

/** Turns one value of a request body into the stored form of its column, or refuses it. */
export function toStoredValue(column: ColumnSpec, value: unknown): string | number | null {
  if (value === null || value === undefined) return null;
  switch (column.type) {
    case 'text':
      return scalarText(value);
    case 'integer':
      return parseInteger(value);
    case 'boolean':
      return parseBoolean(value);
    case 'uuid':
      return parseUuid(value);
    case 'timestamp':
      return parseTimestamp(value);
    case 'text_list':
      return parseTextList(value);
  }
}

/** The column's default for a new row, or null when it has none. */
export function defaultValue(
  column: ColumnSpec,
  requesterId: string | null,
): string | number | null {
  const fallback = column.default;
  if (fallback === undefined || fallback === null) return null;
  if (fallback === 'now') return new Date().toISOString();
  if (fallback === 'requester') return requesterId;
  if (fallback === 'random_uuid') return crypto.randomUUID();
  // Other defaults are written in stored form already ("[]" for a list), booleans aside.
  if (typeof fallback === 'boolean') return fallback ? 1 : 0;
  return fallback;
}

/** Checks the constraints a row must meet before it is stored. */
export function checkConstraints(table: TableSpec, row: StoredRow): void {
  for (const column of table.columns) {
    const value = row[column.name];
    if (column.notNull && (value === null || value === undefined)) {
      throw new DatabaseError(
        400,
        '23502',
        `null value in column "${column.name}" of relation "${table.name}" violates not-null constraint`,
        `Failing row contains (${table.columns.map((c) => String(row[c.name] ?? 'null')).join(', ')}).`,
      );
    }
    if (column.oneOf && typeof value === 'string' && !column.oneOf.includes(value)) {
      throw new DatabaseError(
        400,
        '23514',
        `new row for relation "${table.name}" violates check constraint "${table.name}_${column.name}_check"`,
      );
    }
  }
}

/** A stored row as the REST tables answer it: booleans as true/false, lists as arrays. */
export function toApiRow(table: TableSpec, row: StoredRow): Record<string, unknown> {
  const result: Record<string, unknown> = {};
  for (const column of table.columns) {
    const value = row[column.name] ?? null;
    if (value === null) result[column.name] = null;
    else if (column.type === 'boolean') result[column.name] = value === 1;
    else if (column.type === 'text_list') result[column.name] = JSON.parse(String(value));
    else result[column.name] = value;
  }
  return result;
}
