import { backendClient } from '@/store/backendClient';
import type { Fragment, FragmentRow } from './snippetTypes';
import { fragmentFromRow } from './toSnippet';

// Reads and the sharing switch that go to the backend directly, not through the local database:
// the public page of a shared snippet has no local copy.

/** The backend's answer when a single-row read finds no row (or none the visitor may read). */
const NO_ROW_CODE = 'PGRST116';

export interface RemoteTag {
  id: string;
  name: string | null;
  color: string | null;
  userId: string | null;
}

export interface RemoteSnippet {
  id: string;
  title: string | null;
  description: string;
  folderId: string;
  tags: RemoteTag[];
  fragments: Fragment[];
  isFavorite: boolean;
  isShared: boolean;
  status: string | null;
  createdAt: string | null;
  updatedAt: string | null;
}

interface RemoteSnippetRow {
  id: string;
  title: string | null;
  description: string | null;
  folder_id: string | null;
  tags: unknown;
  is_favorite: boolean | number | null;
  is_shared: boolean | number | null;
  status: string | null;
  created_at: string | null;
  updated_at: string | null;
}

interface RemoteTagRow {
  id: string;
  name: string | null;
  color: string | null;
  user_id: string | null;
}

export type RemoteSnippetChanges = Partial<
  Record<'title' | 'description' | 'folder_id' | 'status' | 'context', string | null> & {
    tags: string[];
    is_favorite: boolean;
    is_shared: boolean;
  }
>;

/** The backend's fragments of a snippet, by position. */
export async function fetchRemoteFragments(snippetId: string): Promise<Fragment[]> {
  const { data, error } = await backendClient
    .from('fragments')
    .select('*')
    .eq('snippet_id', snippetId)
    .order('order_index', { ascending: true });
  if (error) {
    console.error('Error fetching fragments:', error);
    throw error;
  }
  return ((data ?? []) as FragmentRow[]).map(fragmentFromRow);
}

function tagIdsOf(row: RemoteSnippetRow): string[] {
  return Array.isArray(row.tags)
    ? row.tags.filter((id): id is string => typeof id === 'string')
    : [];
}

async function fetchRemoteTags(tagIds: string[]): Promise<RemoteTag[]> {
  if (tagIds.length === 0) return [];
  try {
    const { data, error } = await backendClient.from('tags').select('*').in('id', tagIds);
    if (error) return [];
    return ((data ?? []) as RemoteTagRow[]).map((tag) => ({
      id: tag.id,
      name: tag.name,
      color: tag.color,
      userId: tag.user_id,
    }));
  } catch {
    // Tags are decoration on the public page; a failed read leaves them out.
    return [];
  }
}

async function completeRemoteSnippet(row: RemoteSnippetRow): Promise<RemoteSnippet> {
  const fragments = await fetchRemoteFragments(row.id);
  const tags = await fetchRemoteTags(tagIdsOf(row));
  return {
    id: row.id,
    title: row.title,
    description: row.description ?? '',
    folderId: row.folder_id ?? '',
    tags,
    fragments,
    isFavorite: Boolean(row.is_favorite),
    isShared: Boolean(row.is_shared),
    status: row.status,
    createdAt: row.created_at,
    updatedAt: row.updated_at,
  };
}

/** A snippet as the backend holds it, with fragments and tags; null when it cannot be read. */
export async function fetchRemoteSnippet(id: string): Promise<RemoteSnippet | null> {
  const { data, error } = await backendClient.from('snippets').select('*').eq('id', id).single();
  if (error) {
    if (error.code === NO_ROW_CODE) return null;
    console.error('Error fetching snippet:', error);
    throw error;
  }
  return completeRemoteSnippet(data as RemoteSnippetRow);
}

/** Changes columns of the backend's snippet row and reads it back in full. */
export async function updateRemoteSnippet(
  id: string,
  changes: RemoteSnippetChanges,
): Promise<RemoteSnippet> {
  const { data, error } = await backendClient
    .from('snippets')
    .update(changes)
    .eq('id', id)
    .select()
    .single();
  if (error) {
    console.error('Error updating snippet:', error);
    throw error;
  }
  return completeRemoteSnippet(data as RemoteSnippetRow);
}
