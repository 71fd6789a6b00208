import type { MutationCallbacks } from '@/data/libraryMutation';
import type { UpdateFragmentInput, UpdateSnippetInput } from '@/data/snippetMutations';
import type { Fragment } from '@/data/snippetTypes';
import type { Folder } from '@/data/useFolders';
import type { CreatedTag, Tag } from '@/data/useTags';
import type { MetadataUpdate } from './metadataUpdate';

export type StoredFragment = Pick<Fragment, 'id' | 'title' | 'language'>;

export interface MetadataTarget {
  snippetId: string;
  /** The open snippet's fragments as they are stored now, in position order. */
  fragments: () => StoredFragment[] | Promise<StoredFragment[]>;
  folders: readonly Folder[];
  tags: readonly Tag[];
  setLocalTitle: (title: string) => void;
  setLocalDescription: (description: string) => void;
  createFolder: (name: string) => Promise<Folder>;
  createTag: (name: string) => Promise<CreatedTag>;
  updateSnippet: (input: UpdateSnippetInput) => void;
  updateFragment: (input: UpdateFragmentInput, callbacks?: MutationCallbacks<unknown>) => void;
}

const sameName = (a: string | null | undefined, b: string) =>
  (a ?? '').toLowerCase() === b.trim().toLowerCase();

async function folderIdFor(name: string, target: MetadataTarget): Promise<string | undefined> {
  const existing = target.folders.find((folder) => sameName(folder.name, name));
  if (existing) return existing.id;
  try {
    return (await target.createFolder(name.trim())).id;
  } catch (error) {
    console.error('Failed to create folder:', error);
    return undefined;
  }
}

/** Tag ids for names: matches first (in name order), then created ones as they finish. */
async function tagIdsFor(names: readonly string[], target: MetadataTarget): Promise<string[]> {
  const matched: string[] = [];
  const created: string[] = [];
  const creations: Promise<void>[] = [];
  for (const name of names) {
    const existing = target.tags.find((tag) => sameName(tag.name, name));
    if (existing) {
      matched.push(existing.id);
      continue;
    }
    creations.push(
      target.createTag(name.trim()).then(
        (tag) => void created.push(tag.id),
        (error: unknown) => console.error('Failed to create tag:', error),
      ),
    );
  }
  await Promise.all(creations);
  return [...new Set([...matched, ...created])];
}

function applyFragmentChanges(
  update: MetadataUpdate,
  target: MetadataTarget,
  fragments: readonly StoredFragment[],
): void {
  const titles = update.fragmentTitles ?? undefined;
  const languages = update.fragmentLanguages ?? undefined;
  if (!titles && !languages) {
    console.log('No fragment updates provided in metadata');
    return;
  }
  for (const fragment of fragments) {
    const change: UpdateFragmentInput = { id: fragment.id, snippetId: target.snippetId };
    // An entry the AI left null suggests nothing; it never blanks a stored value.
    const title = titles && Object.hasOwn(titles, fragment.id) ? titles[fragment.id] : undefined;
    const language =
      languages && Object.hasOwn(languages, fragment.id) ? languages[fragment.id] : undefined;
    if (title != null && title !== (fragment.title ?? '')) change.title = title;
    if (language != null && language !== fragment.language) change.language = language;
    const writes = change.title !== undefined || change.language !== undefined;
    console.log(
      `Fragment ${fragment.id}: title ${JSON.stringify(fragment.title)} -> ${JSON.stringify(title)}, language ${JSON.stringify(fragment.language)} -> ${JSON.stringify(language)}`,
      writes ? 'updating' : 'unchanged',
    );
    if (writes) target.updateFragment(change);
  }
}

/** Applies AI metadata (or its undo snapshot) to the open snippet, writing only what it holds. */
export async function applyMetadata(update: MetadataUpdate, target: MetadataTarget): Promise<void> {
  console.log('handleUpdatedMetadata called with:', update);
  console.log('Current snippet fragments:', await target.fragments());
  const write: UpdateSnippetInput = { id: target.snippetId };
  if (update.title) {
    target.setLocalTitle(update.title);
    write.title = update.title;
  }
  if (update.description) {
    target.setLocalDescription(update.description);
    write.description = update.description;
  }
  if (update.folder && update.folder.trim()) {
    const folderId = await folderIdFor(update.folder, target);
    if (folderId) write.folder_id = folderId;
  }
  if (Array.isArray(update.tags) && update.tags.length > 0) {
    const ids = await tagIdsFor(
      update.tags.filter((name): name is string => typeof name === 'string'),
      target,
    );
    if (ids.length > 0) write.tags = ids;
  }
  if (Object.keys(write).length > 1) target.updateSnippet(write);
  applyFragmentChanges(update, target, await target.fragments());
}
