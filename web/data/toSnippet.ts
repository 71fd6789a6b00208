import { hasFragmentContent, markWithoutFragments } from './fragmentContent';
import type {
  Fragment,
  FragmentRow,
  Snippet,
  SnippetStatementRow,
  SnippetTag,
} from './snippetTypes';

function parseList<T>(text: string | null | undefined): T[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as T[]) : [];
  } catch {
    // The column is built by SQLite; a value that does not parse is shown as an empty list.
    return [];
  }
}

// A cached list keeps the row objects of unchanged snippets, so their records are kept too and
// a refreshed list converts only what changed.
const converted = new WeakMap<SnippetStatementRow, Snippet>();

/** The record of `row`, converted once per row object. */
export function cachedSnippet(row: SnippetStatementRow): Snippet {
  let snippet = converted.get(row);
  if (!snippet) {
    snippet = toSnippet(row);
    converted.set(row, snippet);
  }
  return snippet;
}

/** A fragment row as the record screens receive. */
export function fragmentFromRow(row: FragmentRow): Fragment {
  return {
    id: row.id,
    snippetId: row.snippet_id,
    title: row.title,
    content: row.content,
    language: row.language,
    orderIndex: row.order_index,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** Turns one row of the snippet statement into the record screens receive. */
export function toSnippet(row: SnippetStatementRow): Snippet {
  return {
    id: row.id,
    title: row.title,
    description: row.description,
    fragments: Array.isArray(row.fragments) ? row.fragments : parseList<Fragment>(row.fragments),
    tags: parseList<SnippetTag>(row.tags),
    folderId: row.folder_id,
    isFavorite: row.is_favorite === 1,
    isShared: row.is_shared === 1,
    status: row.status,
    context: row.context,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** Stable transform for the list queries, so the query cache can keep its memo. */
export function rowsToSnippets(rows: SnippetStatementRow[]): Snippet[] {
  const snippets = rows.map(cachedSnippet);
  if (!hasFragmentContent(rows)) markWithoutFragments(snippets);
  return snippets;
}

export function firstRowToSnippet(rows: SnippetStatementRow[]): Snippet | null {
  const row = rows[0];
  return row ? cachedSnippet(row) : null;
}
