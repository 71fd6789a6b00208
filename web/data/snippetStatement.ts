// The one statement every snippet query runs; only WHERE and ORDER BY differ.

/**
 * The stored tag-id array of a snippet, as `json_each` may read it. Text that is not a JSON
 * array (a bad row from elsewhere) counts as no tags instead of failing the whole statement.
 */
export function tagIdArray(column: string): string {
  return `CASE WHEN json_valid(${column}) THEN CASE json_type(${column}) WHEN 'array' THEN ${column} END END`;
}

const TAGS_COLUMN =
  "(SELECT json_group_array(json_object('id', t.id, 'name', t.name, 'color', t.color)) " +
  `FROM json_each(${tagIdArray('s.tags')}) AS tag_id JOIN tags t ON t.id = tag_id.value) AS tags, `;

const SNIPPET_COLUMNS =
  'SELECT s.*, ' +
  TAGS_COLUMN +
  "(SELECT json_group_array(json_object('id', f.id, 'snippetId', f.snippet_id, 'title', f.title, " +
  "'content', f.content, 'language', f.language, 'orderIndex', f.order_index, " +
  "'createdAt', f.created_at, 'updatedAt', f.updated_at)) " +
  'FROM ( SELECT * FROM fragments f WHERE f.snippet_id = s.id ORDER BY f.order_index ASC ) f) as fragments';

/**
 * The same columns with `fragments` NULL: the fragment rows hold nearly all of the file, so a
 * list read this way reads a small part of it.
 */
const RECORDS_COLUMNS = `SELECT s.*, ${TAGS_COLUMN}NULL AS fragments`;

/**
 * A sorted list's snippet rows are put in order by themselves before their fragments' text is
 * added, so the sort handles the small rows rather than every row with its text. `LIMIT -1`
 * (no limit) keeps SQLite from merging the inner statement into the outer one.
 */
function withClauses(columns: string, where: string, orderBy?: string): string {
  return orderBy
    ? `${columns} FROM (SELECT * FROM snippets s WHERE ${where} ORDER BY ${orderBy} LIMIT -1) s`
    : `${columns} FROM snippets s WHERE ${where}`;
}

export function snippetStatement(where: string, orderBy?: string): string {
  return withClauses(SNIPPET_COLUMNS, where, orderBy);
}

/** A filter's rows and order as its statement gives them, without the fragments. */
export function recordsStatement(filter: SnippetFilter): string {
  return withClauses(RECORDS_COLUMNS, filter.where, filter.orderBy);
}

/** What one snippet query selects: its WHERE clause and, for lists, newest change first. */
export interface SnippetFilter {
  where: string;
  orderBy?: 'updated_at DESC' | 's.updated_at DESC';
}

export const MAIN_LIST_FILTER: SnippetFilter = {
  where: "s.status != 'trash'",
  orderBy: 'updated_at DESC',
};
export const BY_STATUS_FILTER: SnippetFilter = { where: 'status = ?', orderBy: 'updated_at DESC' };
export const BY_FOLDER_FILTER: SnippetFilter = {
  where: 'folder_id = ?',
  orderBy: 'updated_at DESC',
};
export const FAVORITES_FILTER: SnippetFilter = {
  where: 'is_favorite = 1',
  orderBy: 'updated_at DESC',
};
export const SHARED_FILTER: SnippetFilter = { where: 'is_shared = 1', orderBy: 'updated_at DESC' };
export const BY_ID_FILTER: SnippetFilter = { where: 's.id = ?' };

/** One "?" per tag id, in list order; the ids are always bound, never written into the text. */
export function byTagsFilter(tagCount: number): SnippetFilter {
  const placeholders = Array.from({ length: tagCount }, () => '?').join(', ');
  return {
    where: `EXISTS (SELECT 1 FROM json_each(${tagIdArray('s.tags')}) AS tag WHERE tag.value IN (${placeholders}))`,
    orderBy: 's.updated_at DESC',
  };
}

export function filterStatement(filter: SnippetFilter): string {
  return snippetStatement(filter.where, filter.orderBy);
}

/** The name of the column that says whether a row passes the `index`-th filter. */
export const passesFilterColumn = (index: number) => `passes_filter_${index}`;

/**
 * The statement for the snippets whose ids a JSON array names, with one column per filter that
 * is 1 where the row passes that filter's WHERE clause: the rows of each filter's own statement
 * restricted to those ids, read once for several lists. The filters' parameters are bound in
 * order, then the id array; rows come newest change first.
 */
export function changedRowsStatement(filters: readonly SnippetFilter[]): string {
  const passes = filters.map(
    (filter, index) =>
      `CASE WHEN (${filter.where}) THEN 1 ELSE 0 END AS ${passesFilterColumn(index)}`,
  );
  return `${[SNIPPET_COLUMNS, ...passes].join(', ')} FROM snippets s WHERE s.id IN (SELECT value FROM json_each(?)) ORDER BY s.updated_at DESC`;
}

const FRAGMENT_COLUMNS =
  'SELECT id, snippet_id, title, content, language, order_index, created_at, updated_at FROM fragments';

/** Every stored fragment, in the order the rows are stored. */
export const ALL_FRAGMENTS_SQL = FRAGMENT_COLUMNS;

/** The same rows as the sync layer stores them, under the fragments view: id and JSON text. */
export const STORED_FRAGMENTS_SQL = 'SELECT id, data FROM ps_data__fragments';

/** The fragments of the snippets whose ids a JSON array names, found through the index. */
export const FRAGMENTS_OF_SNIPPETS_SQL = `${FRAGMENT_COLUMNS} WHERE snippet_id IN (SELECT value FROM json_each(?))`;

export const LIBRARY_SIZE_SQL = 'SELECT count(*) AS snippets FROM snippets';

export const MAIN_LIST_SQL = filterStatement(MAIN_LIST_FILTER);
export const BY_STATUS_SQL = filterStatement(BY_STATUS_FILTER);
export const BY_FOLDER_SQL = filterStatement(BY_FOLDER_FILTER);
export const FAVORITES_SQL = filterStatement(FAVORITES_FILTER);
export const SHARED_SQL = filterStatement(SHARED_FILTER);
export const BY_ID_SQL = filterStatement(BY_ID_FILTER);

export function byTagsSql(tagCount: number): string {
  return filterStatement(byTagsFilter(tagCount));
}
