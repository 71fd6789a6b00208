// Cached snippet lists catch up with changes they could not follow: made while no list was
// mounted, past a pruned change log or a lost trigger, or a clearing of the local data.
import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openLibraryHarness, type LibraryHarness } from './testSupport/libraryHarness';
import { CATCH_UP_ABOVE, FULL_READ_ABOVE, snippetChangeFeed } from './snippetChangeFeed';
import { useSnippets } from './useSnippets';
import {
  expectListsEqualStatements,
  settle,
  TIMES,
  useEveryList,
} from './testSupport/snippetLists';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

// Each case drives a real database through hundreds of changes; a busy machine needs the room.
describe('incrementally refreshed snippet lists', { timeout: 120_000 }, () => {
  let h: LibraryHarness;
  beforeEach(async () => {
    h = await openLibraryHarness();
  });
  afterEach(async () => {
    await h.close();
  });

  it('catches up on changes made while no list was mounted', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status) VALUES (?, ?, ?)', [
      's1',
      'One',
      'active',
    ]);
    const first = h.render(() => useSnippets());
    await settle(h);
    expect(first.result.current.snippets.map((s) => s.title)).toEqual(['One']);
    first.unmount();
    // Synced in while nothing listened; the cached list is still fresh by the cache's clock.
    await db.writeTransaction((tx) =>
      tx.execute('UPDATE ps_data__snippets SET data = json_set(data, ?, ?) WHERE id = ?', [
        '$.title',
        'Uno',
        's1',
      ]),
    );
    const second = h.render(() => useSnippets());
    await settle(h);
    expect(second.result.current.snippets.map((s) => s.title)).toEqual(['Uno']);
  });

  it('stays equal after the change log is pruned and after its triggers are lost', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, updated_at) VALUES (?, ?, ?, ?)', [
      's1',
      'Start',
      'active',
      TIMES[0],
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    // Enough logged changes that the rows already read are deleted on the way.
    for (let round = 0; round < 3; round += 1) {
      await act(async () => {
        await db.writeTransaction(async (tx) => {
          await tx.execute(
            `WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 900)
             INSERT OR REPLACE INTO ps_data__snippets (id, data) SELECT 'p-' || (n % 300), json_object('title', 'Pass ' || ? || ' ' || n,
               'status', 'active', 'updated_at', '2025-03-01T00:00:00.000Z') FROM seq`,
            [round],
          );
        });
      });
      await settle(h);
      await expectListsEqualStatements(h, result.current, `pruned, round ${round}`);
    }
    const logged = await db.writeLock((tx) =>
      tx.get<{ n: number }>('SELECT count(*) AS n FROM temp.tavrin_snippet_changes'),
    );
    expect(logged.n).toBeLessThan(2700);

    // A lost trigger misses changes: the next read finds it gone and reads everything.
    await db.writeLock((tx) => tx.execute('DROP TRIGGER temp.tavrin_track_snippet_update'));
    await act(async () => {
      await db.execute('UPDATE snippets SET title = ?, updated_at = ? WHERE id = ?', [
        'Unseen',
        TIMES[3],
        's1',
      ]);
      await db.execute('INSERT INTO snippets (id, title, status) VALUES (?, ?, ?)', [
        's2',
        'Seen',
        'active',
      ]);
    });
    await settle(h);
    await expectListsEqualStatements(h, result.current, 'after a lost trigger');
    expect(result.current.library.snippets.find((s) => s.id === 's1')?.title).toBe('Unseen');
  });

  describe('how far behind a list still catches up by id', () => {
    // Snippets written as a checkpoint would, `count` new ones from `from` on.
    const writeSnippets = (from: number, count: number) =>
      h.db.database.writeTransaction((tx) =>
        tx.execute(
          `WITH RECURSIVE seq(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM seq WHERE n < ?)
           INSERT INTO ps_data__snippets (id, data) SELECT 'c-' || n, json_object('title', 'Catch ' || n,
             'status', 'active', 'updated_at', '2025-03-01T00:00:00.000Z') FROM seq`,
          [from, from + count - 1],
        ),
      );
    const changedCount = (changes: ReadonlySet<string> | 'all') =>
      changes === 'all' ? 'all' : changes.size;

    it('by the changes of many drains, each below a whole read, up to the limit', async () => {
      const feed = snippetChangeFeed(h.db.database);
      const { version: readAt } = await feed.changesSince(undefined);
      const perDrain = FULL_READ_ABOVE - 100;
      let written = 0;
      while (written + perDrain <= CATCH_UP_ABOVE) {
        await writeSnippets(written, perDrain);
        written += perDrain;
        // Each drain on its own would be read by id, and so is everything since `readAt`.
        expect(changedCount((await feed.changesSince(readAt)).changes)).toBe(written);
      }
      expect(written).toBeGreaterThan(FULL_READ_ABOVE);
      await writeSnippets(written, perDrain);
      expect(changedCount((await feed.changesSince(readAt)).changes)).toBe('all');
    });

    it.each([
      ['while a bulk write of the page slows the refreshes', true, FULL_READ_ABOVE + 500],
      ['not otherwise', false, 'all'],
    ] as const)(
      'by the changes of one drain above a whole read, %s',
      async (_name, slowed, expected) => {
        const feed = snippetChangeFeed(h.db.database);
        const { version: readAt } = await feed.changesSince(undefined);
        const release = slowed ? feed.slowRefresh() : () => {};
        try {
          await writeSnippets(0, FULL_READ_ABOVE + 500);
          expect(changedCount((await feed.changesSince(readAt)).changes)).toBe(expected);
        } finally {
          release();
        }
      },
    );
  });

  it('empties every list when the local data is cleared', async () => {
    const db = h.db.database;
    await db.execute('INSERT INTO snippets (id, title, status, is_favorite) VALUES (?, ?, ?, ?)', [
      's1',
      'One',
      'active',
      1,
    ]);
    const { result } = h.render(useEveryList);
    await settle(h);
    expect(result.current.library.snippets).toHaveLength(1);
    await act(async () => {
      await db.disconnectAndClear();
    });
    await settle(h);
    await expectListsEqualStatements(h, result.current, 'after clearing');
    expect(result.current.library.snippets).toEqual([]);
    expect(result.current.byId[0]!.data).toBeNull();
  });
});
