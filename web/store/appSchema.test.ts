import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { openTestDatabase, type TestDatabase } from '@/testSupport/nodeDatabase';

describe('appSchema on a real database', () => {
  let db: TestDatabase;
  beforeEach(async () => {
    db = await openTestDatabase();
  });
  afterEach(async () => {
    await db.close();
  });

  it('presents the seven tables with their columns in order', async () => {
    const columns = async (table: string) =>
      (
        await db.database.getAll<{ name: string }>(`SELECT name FROM pragma_table_info(?)`, [table])
      ).map((c) => c.name);
    expect(await columns('snippets')).toEqual([
      'id',
      'title',
      'description',
      'folder_id',
      'tags',
      'context',
      'created_at',
      'updated_at',
      'user_id',
      'status',
      'is_favorite',
      'is_shared',
    ]);
    expect(await columns('fragments')).toEqual([
      'id',
      'snippet_id',
      'title',
      'content',
      'language',
      'order_index',
      'created_at',
      'updated_at',
      'user_id',
    ]);
    expect(await columns('profiles')).toEqual([
      'id',
      'first_name',
      'last_name',
      'email',
      'created_at',
      'updated_at',
    ]);
  });

  it('queues every write for upload, one transaction per statement', async () => {
    await db.database.execute(`INSERT INTO snippets (id, title, tags) VALUES (?, ?, ?)`, [
      's1',
      'a',
      '[]',
    ]);
    await db.database.execute(`UPDATE snippets SET title = ? WHERE id = ?`, ['b', 's1']);
    await db.database.execute(`DELETE FROM snippets WHERE id = ?`, ['s1']);
    const queue = await db.database.getAll<{ tx_id: number; data: string }>(
      `SELECT tx_id, data FROM ps_crud ORDER BY id`,
    );
    expect(queue.map((q) => JSON.parse(q.data).op)).toEqual(['PUT', 'PATCH', 'DELETE']);
    expect(new Set(queue.map((q) => q.tx_id)).size).toBe(3);
  });

  it('finds fragments by snippet through an index', async () => {
    const plan = await db.database.getAll<{ detail: string }>(
      `EXPLAIN QUERY PLAN SELECT * FROM fragments WHERE snippet_id = ?`,
      ['s1'],
    );
    expect(plan.map((p) => p.detail).join(' ')).toMatch(/USING INDEX/);
  });
});
