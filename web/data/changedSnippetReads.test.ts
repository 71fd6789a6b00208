import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { describe, expect, it, vi } from 'vitest';
import { ChangedSnippetReads, READ_SLICE } from './changedSnippetReads';
import { snippetChangeFeed } from './snippetChangeFeed';
import { FAVORITES_FILTER, MAIN_LIST_FILTER, passesFilterColumn } from './snippetStatement';
import { yieldToPage } from './yieldToPage';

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

  it("hand each list its rows after the statement's own task, the lists sharing one record", async () => {
    let statementTaskOver = false;
    const database = {
      getAll: async () => {
        // A turn asked for now comes once the task the statement ends in is over.
        void yieldToPage().then(() => (statementTaskOver = true));
        return [
          {
            id: 'a',
            updated_at: '2025-01-01T00:00:00.000Z',
            fragments: '[{"id":"f","content":"x"}]',
            [passesFilterColumn(0)]: 1,
            [passesFilterColumn(1)]: 1,
          },
        ];
      },
    } as unknown as AbstractPowerSyncDatabase;
    const reads = new ChangedSnippetReads(database);
    const ids = new Set(['a']);
    const favorites = reads.read(FAVORITES_FILTER, [], ids);
    const main = reads.read(MAIN_LIST_FILTER, [], ids);

    const [favoriteRow] = await favorites;
    expect(statementTaskOver).toBe(true);
    expect(favoriteRow).toEqual({
      id: 'a',
      updated_at: '2025-01-01T00:00:00.000Z',
      fragments: '[{"id":"f","content":"x"}]',
    });
    expect((await main)[0]).toBe(favoriteRow);
  });

  it('keep the lock for longer turns while a bulk write is under way', async () => {
    const clock = { now: 0 };
    const now = vi.spyOn(performance, 'now').mockImplementation(() => clock.now);
    try {
      const ids = new Set(Array.from({ length: 10 * READ_SLICE }, (_, index) => `s${index}`));
      const countingLocks = () => {
        let locks = 0;
        const reader = {
          getAll: async () => {
            clock.now += 30;
            return [];
          },
        };
        const database = {
          database: { name: 'bulk-write-turns' },
          readLock: async (read: (context: typeof reader) => Promise<unknown>) => {
            locks += 1;
            return read(reader);
          },
        } as unknown as AbstractPowerSyncDatabase;
        return {
          database,
          read: () => new ChangedSnippetReads(database).read(MAIN_LIST_FILTER, [], ids),
          locks: () => locks,
        };
      };

      // Ten slices of 30 ms: four, four and two to a 100 ms turn.
      const usual = countingLocks();
      await usual.read();
      expect(usual.locks()).toBe(3);

      const bulk = countingLocks();
      const release = snippetChangeFeed(bulk.database).slowRefresh();
      await bulk.read();
      release();
      expect(bulk.locks()).toBe(1);
    } finally {
      now.mockRestore();
    }
  });
});
