import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { describe, expect, it } from 'vitest';
import { ChangedSnippetReads } from './changedSnippetReads';
import { FAVORITES_FILTER, MAIN_LIST_FILTER, passesFilterColumn } from './snippetStatement';

describe('changed snippets read for several lists together', () => {
  it('are read once and handed to each list in a task of its own', async () => {
    const statements: string[] = [];
    const database = {
      getAll: async (sql: string) => {
        statements.push(sql);
        return [
          {
            id: 'a',
            updated_at: '2025-01-01T00:00:00.000Z',
            [passesFilterColumn(0)]: 1,
            [passesFilterColumn(1)]: 0,
          },
        ];
      },
    } as unknown as AbstractPowerSyncDatabase;
    const reads = new ChangedSnippetReads(database);
    const ids = new Set(['a']);
    const main = reads.read(MAIN_LIST_FILTER, [], ids);
    const favorites = reads.read(FAVORITES_FILTER, [], ids);
    let favoritesHandedOn = false;
    void favorites.then(() => (favoritesHandedOn = true));

    expect((await main).map((row) => row.id)).toEqual(['a']);
    // Whatever the first list does with its rows runs before the next list is given its own.
    await Promise.resolve();
    await Promise.resolve();
    expect(favoritesHandedOn).toBe(false);
    expect(await favorites).toEqual([]);
    expect(statements).toHaveLength(1);
  });
});
