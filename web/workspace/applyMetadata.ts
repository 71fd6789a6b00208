import type { UpdateFragmentInput, UpdateSnippetInput } from '@/data/snippetWriteInputs';
import type { StoredFragment } from '@/data/storedFragments';
import type { Folder } from '@/data/useFolders';
import type { CreatedTag, Tag } from '@/data/useTags';
import type { MetadataUpdate } from '@/data/metadataUpdate';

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
  /** The write; its promise settles when it is stored (a failure has its own notice). */
  updateSnippet: (input: UpdateSnippetInput) => unknown;
  updateFragment: (input: UpdateFragmentInput) => unknown;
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
): unknown[] {
  const titles = update.fragmentTitles ?? undefined;
  const languages = update.fragmentLanguages ?? undefined;
  if (!titles && !languages) {
    console.log('No fragment updates provided in metadata');
    return [];
  }
  const writes: unknown[] = [];
  for (const fragment of fragments) {
    const change: UpdateFragmentInput = { id: fragment.id, snippetId: target.snippetId };
    // An entry the AI left null suggests nothing; it never blanks a stored value. An Undo puts
    // back a title that was empty.
    const title = titles && Object.hasOwn(titles, fragment.id) ? titles[fragment.id] : undefined;
    const language =
      languages && Object.hasOwn(languages, fragment.id) ? languages[fragment.id] : undefined;
    const restoredTitle = update.restore && title === null ? '' : title;
    if (restoredTitle != null && restoredTitle !== (fragment.title ?? '')) {
      change.title = restoredTitle;
    }
    if (language != null && language !== fragment.language) change.language = language;
    const changes = change.title !== undefined || change.language !== undefined;
    console.log(
      `Fragment ${fragment.id}: title ${JSON.stringify(fragment.title)} -> ${JSON.stringify(title)}, language ${JSON.stringify(fragment.language)} -> ${JSON.stringify(language)}`,
      changes ? 'updating' : 'unchanged',
    );
    if (changes) writes.push(target.updateFragment(change));
  }
  return writes;
}

/**
 * Applies AI metadata (or its undo snapshot) to the open snippet, writing only what it holds.
 * Settles once every write is stored; rejects when one failed.
 */
export async function applyMetadata(update: MetadataUpdate, target: MetadataTarget): Promise<void> {
  console.log('handleUpdatedMetadata called with:', update);
  console.log('Current snippet fragments:', await target.fragments());
  const restore = update.restore === true;
  const write: UpdateSnippetInput = { id: target.snippetId };
  if (update.title || (restore && update.title !== undefined)) {
    target.setLocalTitle(update.title ?? '');
    write.title = update.title ?? null;
  }
  if (update.description || (restore && update.description !== undefined)) {
    target.setLocalDescription(update.description ?? '');
    write.description = update.description ?? '';
  }
  if (update.folder && update.folder.trim()) {
    const folderId = await folderIdFor(update.folder, target);
    if (folderId) write.folder_id = folderId;
  } else if (restore && update.folder !== undefined) {
    write.folder_id = null;
  }
  if (Array.isArray(update.tags) && (update.tags.length > 0 || restore)) {
    const ids = await tagIdsFor(
      update.tags.filter((name): name is string => typeof name === 'string'),
      target,
    );
    if (ids.length > 0 || restore) write.tags = ids;
  }
  const writes: unknown[] = [];
  if (Object.keys(write).length > 1) writes.push(target.updateSnippet(write));
  writes.push(...applyFragmentChanges(update, target, await target.fragments()));
  await Promise.all(writes);
}
