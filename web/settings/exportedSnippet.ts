import type { Folder } from '@/data/useFolders';
import type { Snippet } from '@/data/snippetTypes';

/** One fragment of the export file: every key always present, as stored. */
export interface ExportedFragment {
  title: string | null;
  content: string | null;
  language: string | null;
}

/** One record of the export file and of the own import format. Optional keys are left out, not null. */
export interface ExportedSnippet {
  title: string | null;
  description?: string;
  folder?: string;
  tags?: string[];
  is_favorite: boolean;
  updated_at: string | null;
  created_at: string | null;
  fragments: ExportedFragment[];
  context?: string;
}

/**
 * The export records of a snippet list, in its order. Keys are built in file order (`updated_at`
 * before `created_at`, `context` last) so serialising keeps it.
 */
export function toExportedSnippets(
  snippets: readonly Snippet[],
  folders: readonly Folder[],
): ExportedSnippet[] {
  const folderNames = new Map(folders.map((folder) => [folder.id, folder.name]));
  return snippets.map((snippet) => {
    const folderName = snippet.folderId ? folderNames.get(snippet.folderId) : undefined;
    const tagNames = snippet.tags.map((tag) => tag.name ?? '');
    return {
      title: snippet.title,
      ...(snippet.description ? { description: snippet.description } : {}),
      ...(folderName != null ? { folder: folderName } : {}),
      ...(tagNames.length > 0 ? { tags: tagNames } : {}),
      is_favorite: snippet.isFavorite,
      updated_at: snippet.updatedAt,
      created_at: snippet.createdAt,
      fragments: snippet.fragments.map((fragment) => ({
        title: fragment.title,
        content: fragment.content,
        language: fragment.language,
      })),
      ...(snippet.context ? { context: snippet.context } : {}),
    };
  });
}

/** The file's text: two-space indentation, no trailing line break. */
export function serializeExport(records: readonly ExportedSnippet[]): string {
  return JSON.stringify(records, null, 2);
}

/** "snippets-export-YYYY-MM-DD.json", dated in UTC. */
export function exportFileName(now: Date = new Date()): string {
  return `snippets-export-${now.toISOString().slice(0, 10)}.json`;
}
