import type { ExportedSnippet } from './exportedSnippet';

export const INVALID_SNIPPETSLAB_MESSAGE =
  'Invalid SnippetsLab format: expected contents.snippets array';

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * uuid -> title of every folder entry. SnippetsLab nests sub-folders under `children`, to any
 * depth; entries are visited in document order so a later entry with the same uuid wins.
 */
function folderTitles(folders: unknown): Map<string, unknown> {
  const titles = new Map<string, unknown>();
  if (!Array.isArray(folders)) return titles;
  // An explicit stack rather than recursion: nesting depth is the file's to choose.
  const stack: unknown[] = [...folders].reverse();
  while (stack.length > 0) {
    const entry = stack.pop();
    if (!isObject(entry)) continue;
    if (typeof entry.uuid === 'string') titles.set(entry.uuid, entry.title);
    if (Array.isArray(entry.children)) {
      for (let index = entry.children.length - 1; index >= 0; index -= 1)
        stack.push(entry.children[index]);
    }
  }
  return titles;
}

function tagTitles(tags: unknown): Map<string, unknown> {
  const titles = new Map<string, unknown>();
  if (!Array.isArray(tags)) return titles;
  for (const entry of tags) {
    if (isObject(entry) && typeof entry.uuid === 'string') titles.set(entry.uuid, entry.title);
  }
  return titles;
}

/**
 * The snippets of a SnippetsLab JSON export as own-format records. Keys this reader does not use
 * (smart groups, app and schema information, notes, uuids of snippets) are ignored.
 */
export function readSnippetsLabExport(
  value: unknown,
  lexerToLanguage: (lexer: string) => string,
  readingTime: string = new Date().toISOString(),
): ExportedSnippet[] {
  const contents = isObject(value) ? value.contents : undefined;
  if (!isObject(contents) || !Array.isArray(contents.snippets)) {
    throw new Error(INVALID_SNIPPETSLAB_MESSAGE);
  }
  const folders = folderTitles(contents.folders);
  const tags = tagTitles(contents.tags);

  return contents.snippets.map((snippet: unknown, index): ExportedSnippet => {
    if (!isObject(snippet)) {
      throw new Error(`Invalid SnippetsLab format: snippet ${index + 1} is not an object`);
    }
    const record: Record<string, unknown> = {
      title: snippet.title || 'Untitled',
      description: '',
    };
    const folderTitle =
      typeof snippet.folder === 'string' ? folders.get(snippet.folder) : undefined;
    if (folderTitle !== undefined) record.folder = folderTitle;
    if (Array.isArray(snippet.tags)) {
      const names = snippet.tags
        .map((uuid) => (typeof uuid === 'string' ? tags.get(uuid) : undefined))
        .filter((title) => title !== undefined && title !== null && title !== '');
      if (names.length > 0) record.tags = names;
    }
    record.is_favorite = false;
    record.created_at = snippet.dateCreated || readingTime;
    record.updated_at = snippet.dateModified || readingTime;
    if (Array.isArray(snippet.fragments) && snippet.fragments.length > 0) {
      record.fragments = snippet.fragments.map((fragment: unknown, position) => {
        if (!isObject(fragment)) {
          throw new Error(
            `Invalid SnippetsLab format: fragment ${position + 1} of snippet ${index + 1} is not an object`,
          );
        }
        const lexer =
          typeof fragment.language === 'string' && fragment.language
            ? fragment.language
            : 'TextLexer';
        return {
          title: fragment.title || `Fragment ${position + 1}`,
          content: fragment.content || '',
          language: lexerToLanguage(lexer),
        };
      });
    }
    // Checked as an own-format record afterwards: names and texts of the wrong type are refused there.
    return record as unknown as ExportedSnippet;
  });
}
