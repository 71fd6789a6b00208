import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { Fragment } from './snippetTypes';

/** What a metadata run compares a snippet's fragments by. */
export type StoredFragment = Pick<Fragment, 'id' | 'title' | 'language'>;

/** A snippet's fragments as stored now, in position order (newer than a record on screen). */
export function readStoredFragments(
  database: AbstractPowerSyncDatabase,
  snippetId: string,
): Promise<StoredFragment[]> {
  return database.getAll<StoredFragment>(
    'SELECT id, title, language FROM fragments WHERE snippet_id = ? ORDER BY order_index',
    [snippetId],
  );
}
