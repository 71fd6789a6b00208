// The app's own local database for the benchmark page, with every statement the page runs timed
// where it enters the database.
import { createLocalDatabase } from '@/store/localDatabase';

export const database = createLocalDatabase();

interface StatementRun {
  label: string;
  startedAt: number;
  ms: number;
  rows: number;
}

export const statementLog: StatementRun[] = [];
export const originalGetAll = database.getAll.bind(database);
function labelOf(sql: string): string {
  if (sql.startsWith('EXPLAIN')) return 'explain';
  const lists = sql.match(/ AS passes_filter_\d+/g)?.length;
  if (lists) return `changed snippets for ${lists} lists`;
  const where = /FROM snippets s WHERE (.*?)(?: ORDER BY|$)/.exec(sql)?.[1];
  if (!where) return sql.slice(0, 40);
  const byIds = where.includes('json_each(?)') ? ' by id' : '';
  if (where.includes("status != 'trash'")) return `main list${byIds}`;
  if (where.includes('is_favorite = 1')) return `favourites${byIds}`;
  if (where.includes('is_shared = 1')) return `shared${byIds}`;
  if (where.includes('status = ?')) return `trash${byIds}`;
  if (where.includes('folder_id = ?')) return `folder${byIds}`;
  if (where.includes('tag.value IN')) return `tag${byIds}`;
  return where.slice(0, 40);
}
database.getAll = (async (sql: string, parameters?: unknown[]) => {
  const startedAt = performance.now();
  const rows = await originalGetAll(sql, parameters);
  statementLog.push({
    label: labelOf(sql),
    startedAt,
    ms: performance.now() - startedAt,
    rows: rows.length,
  });
  return rows;
}) as typeof database.getAll;
const originalExecute = database.execute.bind(database);
database.execute = (async (sql: string, parameters?: unknown[]) => {
  const startedAt = performance.now();
  const result = await originalExecute(sql, parameters);
  statementLog.push({
    label: sql.startsWith('UPDATE fragments') ? 'write' : sql.slice(0, 30),
    startedAt,
    ms: performance.now() - startedAt,
    rows: result.rowsAffected ?? 0,
  });
  return result;
}) as typeof database.execute;

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
