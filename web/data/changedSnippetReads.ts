// After a change every cached snippet list re-reads the same few snippets. Reads asked for in
// the same turn of the page become one statement: the snippets all of them named, with a column
// per list saying whether a row belongs to it, so a big fragment's text is read and parsed once
// rather than once per list. Many snippets are read in slices with the page let run between
// them: the engine runs in the page and steps through cached pages without pausing, so one
// statement over thousands of snippets with their text holds it for a second.
import type { AbstractPowerSyncDatabase, LockContext } from '@powersync/common';
import { perDatabase } from '@/store/perDatabase';
import { mergeNewestFirst } from './mergeSnippetRows';
import { snippetChangeFeed } from './snippetChangeFeed';
import { cachedSnippet } from './toSnippet';
import { yieldToPage } from './yieldToPage';
import { changedRowsStatement, passesFilterColumn, type SnippetFilter } from './snippetStatement';
import type { SnippetStatementRow } from './snippetTypes';

/**
 * Snippets read by one statement, which holds the page until it ends: at 10,000 snippets with
 * three 2 KB fragments each, 250 of them took 70 ms to read and parse; 100 take under 30.
 */
export const READ_SLICE = 100;

/** How long the slices of one read may keep the database to themselves. */
const HOLD_READ_LOCK_MS = 100;

/**
 * The same while a bulk write is under way. An import keeps the lock for a few hundred
 * milliseconds at a time, so a read that let it go after 100 ms waited that long for each next
 * turn: the main list refreshed once or twice in a 10,000-snippet import, thousands behind.
 */
const HOLD_READ_LOCK_DURING_BULK_WRITES_MS = 350;

/** How long the rows read are converted to records before the page gets a turn. */
const CONVERT_FOR_MS = 10;

// A snippet's row with a column per list saying whether it belongs to that list.
type ReadRow = Record<string, unknown> & { updated_at: string | null };

interface ReadRequest {
  filter: SnippetFilter;
  parameters: unknown[];
  ids: ReadonlySet<string>;
  resolve(rows: SnippetStatementRow[]): void;
  reject(error: unknown): void;
}

export class ChangedSnippetReads {
  private waiting: ReadRequest[] = [];

  constructor(private readonly database: AbstractPowerSyncDatabase) {}

  /**
   * The rows of `filter`'s statement (with its `parameters`) for the snippets `ids` names, newest
   * change first: what that statement gives restricted to those ids.
   */
  read(
    filter: SnippetFilter,
    parameters: unknown[],
    ids: ReadonlySet<string>,
  ): Promise<SnippetStatementRow[]> {
    return new Promise((resolve, reject) => {
      // Lists refreshed together ask one after another once the change log is read.
      if (this.waiting.length === 0) setTimeout(() => void this.readWaiting(), 0);
      this.waiting.push({ filter, parameters, ids, resolve, reject });
    });
  }

  private async readWaiting(): Promise<void> {
    const requests = this.waiting;
    this.waiting = [];
    // Lists with the same filter and parameters share a column.
    const columns = new Map<string, number>();
    const filters: SnippetFilter[] = [];
    const filterParameters: unknown[] = [];
    const columnOf = requests.map(({ filter, parameters }) => {
      const key = JSON.stringify([filter.where, parameters]);
      let index = columns.get(key);
      if (index === undefined) {
        index = filters.length;
        columns.set(key, index);
        filters.push(filter);
        filterParameters.push(...parameters);
      }
      return passesFilterColumn(index);
    });
    const ids = new Set<string>();
    for (const request of requests) for (const id of request.ids) ids.add(id);
    try {
      const statement = changedRowsStatement(filters);
      const all = [...ids];
      const slices: ReadRow[][] = [];
      const readSlice = (reader: Pick<LockContext, 'getAll'>) =>
        reader.getAll<ReadRow>(statement, [
          ...filterParameters,
          JSON.stringify(all.slice(slices.length * READ_SLICE, (slices.length + 1) * READ_SLICE)),
        ]);
      if (all.length > 0 && all.length <= READ_SLICE) slices.push(await readSlice(this.database));
      while (slices.length * READ_SLICE < all.length) {
        // The next slices follow under the same lock, so a writer that keeps the lock busy (an
        // import) does not slip in before each of them; others get their turn now and then.
        const holdMs = snippetChangeFeed(this.database).slowed
          ? HOLD_READ_LOCK_DURING_BULK_WRITES_MS
          : HOLD_READ_LOCK_MS;
        await this.database.readLock(async (reader) => {
          const takenAt = performance.now();
          do {
            if (slices.length > 0) await yieldToPage();
            slices.push(await readSlice(reader));
          } while (slices.length * READ_SLICE < all.length && performance.now() - takenAt < holdMs);
        });
      }
      // The last slice's statement ends in the task its storage read came back in; the rows
      // are put together in tasks of their own, and each list merges them in one of its own.
      await yieldToPage();
      const filterColumns = [...filters.keys()].map(passesFilterColumn);
      const rows: { row: ReadRow; record: SnippetStatementRow }[] = [];
      let stretchStartedAt = performance.now();
      for (const row of mergeNewestFirst(slices)) {
        // Copied rather than deleted from: a record that lost keys is slower to read ever after.
        const record: Record<string, unknown> = {};
        for (const key in row) if (!filterColumns.includes(key)) record[key] = row[key];
        rows.push({ row, record: record as unknown as SnippetStatementRow });
        // Each list shows the same record objects, converted once: here, a stretch at a time,
        // rather than all by the first list to show a few thousand changed snippets.
        if (filterColumns.some((column) => row[column] === 1))
          cachedSnippet(record as unknown as SnippetStatementRow);
        if (performance.now() - stretchStartedAt >= CONVERT_FOR_MS) {
          await yieldToPage();
          stretchStartedAt = performance.now();
        }
      }
      for (const [index, request] of requests.entries()) {
        // Each list merges what it gets into its cached rows and hands them on as it is given
        // them: twenty lists at 10,000 snippets took 50 ms together, so each gets a task of its own.
        await yieldToPage();
        const column = columnOf[index]!;
        request.resolve(
          rows
            .filter(({ row, record }) => row[column] === 1 && request.ids.has(record.id))
            .map(({ record }) => record),
        );
      }
    } catch (error) {
      for (const request of requests) request.reject(error);
    }
  }
}

/** The one reader of changed snippets of a local database. */
export const changedSnippetReads = perDatabase((database) => new ChangedSnippetReads(database));
