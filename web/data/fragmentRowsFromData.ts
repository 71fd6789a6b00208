// The fragments view takes each column out of the row's stored JSON text in the engine, which at
// 10,000 snippets costs about 0.45 s of a 1.2 s read of every fragment; the page's own JSON
// parser reads the same text in a fraction of that. The view also converts what does not fit a
// column (a number where text belongs, text where a position belongs); a row holding anything
// such is not decoded here, and the caller reads through the view instead.
import type { FragmentRow } from './snippetTypes';

/** A row of the sync layer's own fragments table: the id and the other columns as JSON text. */
export interface StoredFragmentData {
  id: string;
  data: string | null;
}

const TEXT_COLUMNS = [
  'snippet_id',
  'title',
  'content',
  'language',
  'created_at',
  'updated_at',
] as const;

// Text the engine would give differently: a lone surrogate from a \u escape, which it stores as
// bytes that read back as U+FFFD. (Engines without the check have no such text to compare.)
const wellFormed = (text: string) =>
  (text as { isWellFormed?: () => boolean }).isWellFormed?.() !== false;

function fromData({ id, data }: StoredFragmentData): FragmentRow | null {
  const row = { id, order_index: null } as FragmentRow;
  for (const column of TEXT_COLUMNS) row[column] = null;
  if (data === null) return row;
  let stored: unknown;
  try {
    stored = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return null;
  const values = stored as Record<string, unknown>;
  for (const column of TEXT_COLUMNS) {
    const value = Object.hasOwn(values, column) ? values[column] : null;
    if (value === null) continue;
    if (typeof value !== 'string' || !wellFormed(value)) return null;
    row[column] = value;
  }
  const position = Object.hasOwn(values, 'order_index') ? values.order_index : null;
  if (position !== null) {
    if (!Number.isSafeInteger(position)) return null;
    // -0 is 0 to the engine.
    row.order_index = (position as number) || 0;
  }
  return row;
}

/** The view's rows for `stored`, in the same order; null if any row needs the view's conversions. */
export function fragmentRowsFromData(stored: readonly StoredFragmentData[]): FragmentRow[] | null {
  const rows: FragmentRow[] = [];
  for (const entry of stored) {
    const row = fromData(entry);
    if (!row) return null;
    rows.push(row);
  }
  return rows;
}
