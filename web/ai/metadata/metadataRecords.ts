import type { Fragment, Snippet } from '@/data/snippetTypes';
import type { Folder } from '@/data/useFolders';
import type { Tag } from '@/data/useTags';
import { languageOptionList } from '@/editor/languageOptions';
import type { MetadataUpdate } from '@/data/metadataUpdate';
import type { ProviderModel } from '../providerModels';

export const FALLBACK_METADATA_MODEL = 'gpt-4o-mini';
export const FALLBACK_METADATA_PROVIDER = 'openai';

export interface NamedOption {
  id: string;
  name: string | null;
}

/** The body of a `generate-metadata` call. */
export interface GenerateMetadataRequest {
  fragments: Fragment[];
  currentTitle: string | null;
  currentDescription: string | null;
  folderOptions: NamedOption[];
  tagOptions: NamedOption[];
  languageOptions: string[];
  model: string;
  provider: string;
}

/** The answer as the run reads it; list entries line up with the request's fragments. */
export interface GenerateMetadataResponse {
  title?: unknown;
  description?: unknown;
  tags?: unknown;
  folder?: unknown;
  fragmentTitles?: unknown;
  fragmentLanguages?: unknown;
  error?: unknown;
}

export function metadataRequest(
  snippet: Snippet,
  folders: readonly Folder[],
  tags: readonly Tag[],
  model: ProviderModel | undefined,
): GenerateMetadataRequest {
  return {
    fragments: snippet.fragments,
    currentTitle: snippet.title,
    currentDescription: snippet.description,
    folderOptions: folders.map((folder) => ({ id: folder.id, name: folder.name })),
    tagOptions: tags.map((tag) => ({ id: tag.id, name: tag.name })),
    languageOptions: languageOptionList.map((option) => option.value),
    model: model?.model_id ?? FALLBACK_METADATA_MODEL,
    provider: model?.provider ?? FALLBACK_METADATA_PROVIDER,
  };
}

/**
 * The snippet's metadata as it stood when the run started, for the fields the run's `result`
 * changes, in the form Undo hands back. A folder it cannot name is left out.
 */
export function metadataSnapshot(
  snippet: Snippet,
  folders: readonly Folder[],
  result: MetadataUpdate,
): MetadataUpdate {
  const snapshot: MetadataUpdate = { restore: true };
  if (result.title !== undefined) snapshot.title = snippet.title;
  if (result.description !== undefined) snapshot.description = snippet.description ?? '';
  if (result.tags !== undefined) {
    snapshot.tags = snippet.tags.map((tag) => tag.name).filter((name): name is string => !!name);
  }
  if (result.folder !== undefined) {
    const folder = snippet.folderId
      ? folders.find((candidate) => candidate.id === snippet.folderId)
      : undefined;
    if (!snippet.folderId) snapshot.folder = null;
    else if (folder?.name) snapshot.folder = folder.name;
  }
  if (result.fragmentTitles) {
    snapshot.fragmentTitles = Object.fromEntries(snippet.fragments.map((f) => [f.id, f.title]));
  }
  if (result.fragmentLanguages) {
    snapshot.fragmentLanguages = Object.fromEntries(
      snippet.fragments.map((f) => [f.id, f.language]),
    );
  }
  return snapshot;
}

const textOrAbsent = (value: unknown) => (typeof value === 'string' ? value : undefined);

/** Entry i of an answer list belongs to fragment i; extra entries are dropped, non-text is null. */
function byFragment(
  list: unknown,
  fragments: readonly Fragment[],
): Record<string, string | null> | undefined {
  if (!Array.isArray(list)) return undefined;
  const entries = fragments
    .slice(0, list.length)
    .map((fragment, index) => [fragment.id, textOrAbsent(list[index]) ?? null] as const);
  return entries.length > 0 ? Object.fromEntries(entries) : undefined;
}

/** The update made from an answer; fields the answer lacks stay absent. */
export function metadataResult(
  answer: GenerateMetadataResponse,
  fragments: readonly Fragment[],
  tags: string[] | undefined,
): MetadataUpdate {
  const result: MetadataUpdate = {};
  const title = textOrAbsent(answer.title);
  const description = textOrAbsent(answer.description);
  const folder = textOrAbsent(answer.folder);
  if (title !== undefined) result.title = title;
  if (description !== undefined) result.description = description;
  if (folder !== undefined) result.folder = folder;
  if (tags !== undefined) result.tags = tags;
  const fragmentTitles = byFragment(answer.fragmentTitles, fragments);
  const fragmentLanguages = byFragment(answer.fragmentLanguages, fragments);
  if (fragmentTitles) result.fragmentTitles = fragmentTitles;
  if (fragmentLanguages) result.fragmentLanguages = fragmentLanguages;
  return result;
}
