import { database, originalGetAll } from './timedDatabase';

async function countSnippets(): Promise<number> {
  const [row] = await originalGetAll<{ n: number }>('SELECT count(*) AS n FROM snippets');
  return row?.n ?? 0;
}

/**
 * Grows the library to `total` snippets of three 2 KB fragments each. Rows go straight into the
 * sync layer's row tables, as the sync stream delivers them, so nothing lands in the upload queue.
 */
export async function seedTo(total: number): Promise<{ snippets: number; ms: number }> {
  await database.waitForReady();
  const started = performance.now();
  const batch = 1000;
  for (let from = (await countSnippets()) + 1; from <= total; from += batch) {
    const to = Math.min(total, from + batch - 1);
    await database.writeTransaction(async (tx) => {
      const sequence =
        'WITH RECURSIVE seq(n) AS (SELECT ? UNION ALL SELECT n + 1 FROM seq WHERE n < ?)';
      await tx.execute(
        `${sequence} INSERT INTO ps_data__snippets (id, data) SELECT 'snippet-' || n, json_object(
          'title', 'Snippet ' || n, 'description', 'What snippet ' || n || ' does', 'folder_id', 'folder-' || (n % 10),
          'tags', json_array('tag-' || (n % 20), 'tag-' || ((n + 7) % 20)), 'context', NULL,
          'created_at', strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + n, 'unixepoch'),
          'updated_at', strftime('%Y-%m-%dT%H:%M:%fZ', 1700000000 + n, 'unixepoch'),
          'user_id', 'bench-user', 'status', 'active', 'is_favorite', CASE WHEN n % 50 = 0 THEN 1 ELSE 0 END,
          'is_shared', CASE WHEN n % 100 = 0 THEN 1 ELSE 0 END) FROM seq`,
        [from, to],
      );
      await tx.execute(
        `${sequence}, part(p) AS (VALUES (0), (1), (2))
         INSERT INTO ps_data__fragments (id, data) SELECT 'fragment-' || n || '-' || p, json_object(
          'snippet_id', 'snippet-' || n, 'title', 'Part ' || p, 'content', hex(randomblob(1024)),
          'language', 'typescript', 'order_index', p, 'created_at', NULL, 'updated_at', NULL,
          'user_id', 'bench-user') FROM seq, part`,
        [from, to],
      );
    });
  }
  const [tags] = await originalGetAll<{ n: number }>('SELECT count(*) AS n FROM tags');
  if (!tags?.n) {
    await database.writeTransaction(async (tx) => {
      await tx.execute(
        `WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < 19)
         INSERT INTO ps_data__tags (id, data) SELECT 'tag-' || n, json_object('name', 'tag ' || n, 'color', 'bg-blue-200', 'user_id', 'bench-user') FROM seq`,
      );
    });
  }
  return { snippets: await countSnippets(), ms: performance.now() - started };
}
