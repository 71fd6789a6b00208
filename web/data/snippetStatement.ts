// The one statement every snippet query runs; only WHERE and ORDER BY differ.

/**
 * The stored tag-id array of a snippet, as `json_each` may read it. Text that is not a JSON
 * array (a bad row from elsewhere) counts as no tags instead of failing the whole statement.
 */
export function tagIdArray(column: string): string {
  return `CASE WHEN json_valid(${column}) THEN CASE json_type(${column}) WHEN 'array' THEN ${column} END END`;
}

export const SNIPPET_SELECT =
  'SELECT s.*, ' +
  "(SELECT json_group_array(json_object('id', t.id, 'name', t.name, 'color', t.color)) " +
  `FROM json_each(${tagIdArray('s.tags')}) AS tag_id JOIN tags t ON t.id = tag_id.value) AS tags, ` +
  "(SELECT json_group_array(json_object('id', f.id, 'snippetId', f.snippet_id, 'title', f.title, " +
  "'content', f.content, 'language', f.language, 'orderIndex', f.order_index, " +
  "'createdAt', f.created_at, 'updatedAt', f.updated_at)) " +
  'FROM ( SELECT * FROM fragments f WHERE f.snippet_id = s.id ORDER BY f.order_index ASC ) f) as fragments ' +
  'FROM snippets s';

export function snippetStatement(where: string, orderBy?: string): string {
  return `${SNIPPET_SELECT} WHERE ${where}${orderBy ? ` ORDER BY ${orderBy}` : ''}`;
}

export const MAIN_LIST_SQL = snippetStatement("s.status != 'trash'", 'updated_at DESC');
export const BY_STATUS_SQL = snippetStatement('status = ?', 'updated_at DESC');
export const BY_FOLDER_SQL = snippetStatement('folder_id = ?', 'updated_at DESC');
export const FAVORITES_SQL = snippetStatement('is_favorite = 1', 'updated_at DESC');
export const SHARED_SQL = snippetStatement('is_shared = 1', 'updated_at DESC');
export const BY_ID_SQL = snippetStatement('s.id = ?');

/** One "?" per tag id, in list order; the ids are always bound, never written into the text. */
export function byTagsSql(tagCount: number): string {
  const placeholders = Array.from({ length: tagCount }, () => '?').join(', ');
  return snippetStatement(
    `EXISTS (SELECT 1 FROM json_each(${tagIdArray('s.tags')}) AS tag WHERE tag.value IN (${placeholders}))`,
    's.updated_at DESC',
  );
}
