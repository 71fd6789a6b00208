// A list's whole read: its rows without fragments, then the fragments of those snippets, joined
// here. Looking each snippet's fragments up through the index visits the fragment pages out of
// their stored order and waits on the storage for most of them; a list holding most of the
// library reads every stored fragment row in stored order instead, each page once, and decodes
// their JSON text here (at 10,000 snippets with three 2 KB fragments each: 0.7–0.85 s, against
// 1.15–1.3 s through the fragments view and 2.3–3.4 s for the statement that looks them up per
// snippet). A smaller list reads only its own fragments, by snippet id.
import type { AbstractPowerSyncDatabase, LockContext } from '@powersync/common';
import { fragmentRowsFromData, type StoredFragmentData } from './fragmentRowsFromData';
import {
  ALL_FRAGMENTS_SQL,
  FRAGMENTS_OF_SNIPPETS_SQL,
  LIBRARY_SIZE_SQL,
  recordsStatement,
  STORED_FRAGMENTS_SQL,
  type SnippetFilter,
} from './snippetStatement';
import type { Fragment, FragmentRow, SnippetStatementRow } from './snippetTypes';
import { fragmentFromRow } from './toSnippet';

/** Lists of fewer snippets always read their fragments by id. */
const SCAN_FROM = 200;

type Reader = Pick<LockContext, 'getAll'>;

async function readFragmentsOf(
  reader: Reader,
  records: readonly SnippetStatementRow[],
): Promise<FragmentRow[]> {
  if (records.length === 0) return [];
  if (records.length >= SCAN_FROM) {
    const [library] = await reader.getAll<{ snippets: number }>(LIBRARY_SIZE_SQL);
    if (records.length * 2 >= (library?.snippets ?? 0)) {
      const stored = await reader.getAll<StoredFragmentData>(STORED_FRAGMENTS_SQL);
      return fragmentRowsFromData(stored) ?? reader.getAll<FragmentRow>(ALL_FRAGMENTS_SQL);
    }
  }
  return reader.getAll<FragmentRow>(FRAGMENTS_OF_SNIPPETS_SQL, [
    JSON.stringify(records.map((record) => record.id)),
  ]);
}

// Ascending position with NULL first, as SQLite orders them; ties keep the stored order.
const byPosition = (a: Fragment, b: Fragment) =>
  (a.orderIndex ?? -Infinity) - (b.orderIndex ?? -Infinity);

/**
 * New rows for `records`, each with its snippet's fragments in position order; fragments of
 * other snippets are left out.
 */
export function withFragments(
  records: readonly SnippetStatementRow[],
  fragmentRows: readonly FragmentRow[],
): SnippetStatementRow[] {
  const bySnippet = new Map<string, Fragment[]>();
  for (const record of records) bySnippet.set(record.id, []);
  for (const row of fragmentRows) {
    if (row.snippet_id !== null) bySnippet.get(row.snippet_id)?.push(fragmentFromRow(row));
  }
  for (const fragments of bySnippet.values()) if (fragments.length > 1) fragments.sort(byPosition);
  return records.map((record) => ({ ...record, fragments: bySnippet.get(record.id)! }));
}

/**
 * The rows `filter`'s statement gives, with their fragments. `records`, when given, are the same
 * rows read without fragments just before; the change feed's catch-up covers what changed since.
 */
export function readWholeList(
  database: AbstractPowerSyncDatabase,
  filter: SnippetFilter,
  parameters: unknown[],
  records?: readonly SnippetStatementRow[],
): Promise<SnippetStatementRow[]> {
  // One lock for both reads, so no write of this page falls between them.
  return database.readLock(async (reader) => {
    const rows =
      records ?? (await reader.getAll<SnippetStatementRow>(recordsStatement(filter), parameters));
    return withFragments(rows, await readFragmentsOf(reader, rows));
  });
}
