// The records screens receive. Rows streamed in from other devices may hold NULL in any column,
// so text fields that can arrive empty are typed as such rather than defaulted.

export interface Fragment {
  id: string;
  snippetId: string | null;
  title: string | null;
  content: string | null;
  language: string | null;
  orderIndex: number | null;
  createdAt: string | null;
  updatedAt: string | null;
}

/** A fragment as its table gives it, locally (the fragments view) or from the backend. */
export interface FragmentRow {
  id: string;
  snippet_id: string | null;
  title: string | null;
  content: string | null;
  language: string | null;
  order_index: number | null;
  created_at: string | null;
  updated_at: string | null;
}

export interface SnippetTag {
  id: string;
  name: string | null;
  color: string | null;
}

export interface Snippet {
  id: string;
  title: string | null;
  description: string | null;
  /** In ascending `orderIndex`. */
  fragments: Fragment[];
  /** In the order of the snippet's stored tag ids; ids without a tag row are left out. */
  tags: SnippetTag[];
  folderId: string | null;
  isFavorite: boolean;
  isShared: boolean;
  status: string | null;
  context: string | null;
  createdAt: string | null;
  updatedAt: string | null;
}

export type SnippetStatus = 'active' | 'trash';

/**
 * One row of the snippet statement: the stored columns, with `tags` as JSON text and `fragments`
 * as JSON text or, from a list's whole read, as the records themselves.
 */
export interface SnippetStatementRow {
  id: string;
  title: string | null;
  description: string | null;
  folder_id: string | null;
  tags: string | null;
  fragments: string | Fragment[] | null;
  context: string | null;
  created_at: string | null;
  updated_at: string | null;
  user_id: string | null;
  status: string | null;
  is_favorite: number | null;
  is_shared: number | null;
}
