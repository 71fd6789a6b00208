// Folding a re-read of a few snippets into a cached list, so the result equals what the list's
// full statement would give now.

interface ListedRow {
  id: string;
  updated_at: string | null;
}

// SQLite compares text byte by byte in UTF-8, which is code-point order. JavaScript compares
// UTF-16 code units; shifting them as below gives code-point order too.
function codeUnitRank(unit: number): number {
  if (unit >= 0xe000) return unit - 0x800;
  if (unit >= 0xd800) return unit + 0x2000;
  return unit;
}

/** Compares two stored texts as SQLite's default collation does; NULL sorts first. */
export function compareStoredText(a: string | null, b: string | null): number {
  if (a === b) return 0;
  if (a === null) return -1;
  if (b === null) return 1;
  const length = Math.min(a.length, b.length);
  for (let index = 0; index < length; index += 1) {
    const left = a.charCodeAt(index);
    const right = b.charCodeAt(index);
    if (left !== right) return codeUnitRank(left) - codeUnitRank(right);
  }
  return a.length - b.length;
}

// A row's fragments come as the statement's JSON text or, from a list's whole read, as the
// records themselves, with their fields in the same order.
function asFragmentList(value: unknown): unknown {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    return value;
  }
}

const isRecord = (value: unknown): value is object => typeof value === 'object' && value !== null;

function sameValue(key: string, a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (key !== 'fragments' || !(Array.isArray(a) || Array.isArray(b))) return false;
  const left = asFragmentList(a);
  const right = asFragmentList(b);
  // Each fragment is itself a flat record: compared field by field, nothing serialised again.
  return (
    Array.isArray(left) &&
    Array.isArray(right) &&
    left.length === right.length &&
    left.every((fragment: unknown, index) => {
      const other: unknown = right[index];
      return isRecord(fragment) && isRecord(other) && sameRow(fragment, other);
    })
  );
}

// Rows of the snippet statement are flat records of text, numbers and NULL, but for fragments.
function sameRow(a: object, b: object): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => sameValue(key, left[key], right[key]));
}

/**
 * Lists each newest `updated_at` first, as one list in that order; rows of the same time keep
 * the order of the lists they came from.
 */
export function mergeNewestFirst<TRow extends Pick<ListedRow, 'updated_at'>>(
  lists: readonly (readonly TRow[])[],
): TRow[] {
  let merged: TRow[] = [];
  for (const list of lists) {
    const next: TRow[] = [];
    let index = 0;
    for (const row of list) {
      while (
        index < merged.length &&
        compareStoredText(merged[index]!.updated_at, row.updated_at) >= 0
      )
        next.push(merged[index++]!);
      next.push(row);
    }
    while (index < merged.length) next.push(merged[index++]!);
    merged = next;
  }
  return merged;
}

/**
 * The cached `previous` list with every row whose id is in `changedIds` dropped and the freshly
 * read rows of those ids (`fresh`, in the statement's own order) put in their place. With
 * `byUpdatedAtDesc` both lists are newest `updated_at` first and stay so; otherwise fresh rows
 * take the place of the ones they replace and new ones come last. A fresh row equal to the one
 * it replaces keeps the cached object, and a list that did not change is returned as it was, so
 * screens redraw only what changed.
 */
export function mergeChangedRows<TRow extends ListedRow>(
  previous: readonly TRow[],
  changedIds: ReadonlySet<string>,
  fresh: readonly TRow[],
  byUpdatedAtDesc: boolean,
): TRow[] {
  const previousById = new Map<string, TRow>();
  for (const row of previous) if (changedIds.has(row.id)) previousById.set(row.id, row);
  const settled = fresh.map((row) => {
    const cached = previousById.get(row.id);
    return cached && sameRow(cached, row) ? cached : row;
  });

  let next: TRow[];
  if (!byUpdatedAtDesc) {
    const freshById = new Map(settled.map((row) => [row.id, row]));
    next = [];
    for (const row of previous) {
      if (!changedIds.has(row.id)) next.push(row);
      else {
        const replacement = freshById.get(row.id);
        if (replacement) {
          next.push(replacement);
          freshById.delete(row.id);
        }
      }
    }
    next.push(...freshById.values());
  } else {
    next = [];
    let freshIndex = 0;
    for (const row of previous) {
      if (changedIds.has(row.id)) continue;
      while (
        freshIndex < settled.length &&
        compareStoredText(settled[freshIndex]!.updated_at, row.updated_at) >= 0
      ) {
        next.push(settled[freshIndex]!);
        freshIndex += 1;
      }
      next.push(row);
    }
    while (freshIndex < settled.length) next.push(settled[freshIndex++]!);
  }

  const unchanged =
    next.length === previous.length && next.every((row, index) => row === previous[index]);
  return unchanged ? (previous as TRow[]) : next;
}
