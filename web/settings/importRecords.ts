import { readSnippetsLabExport } from './readSnippetsLabExport';

export type ImportFormat = 'tavrin' | 'snippetslab';

export const INVALID_TAVRIN_MESSAGE = 'Invalid Tavrin format: expected an array of snippets';
export const NO_SNIPPETS_MESSAGE = 'No snippets found to import';

export interface LanguageRules {
  resolveLanguage: (name: string) => string | null | undefined;
  lexerToLanguage: (lexer: string) => string;
}

/** A fragment ready to be written; `language` null means a fragment without a language. */
export interface ImportFragment {
  title: string;
  content: string;
  language: string | null;
}

/** A checked record with the file's defaults applied, except the times that depend on the write. */
export interface ImportRecord {
  title: string;
  description: string;
  folder: string | null;
  tags: string[];
  isFavorite: boolean;
  createdAt: string | null;
  updatedAt: string | null;
  fragments: ImportFragment[];
  context: string | null;
}

type JsonObject = Record<string, unknown>;

function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function describe(value: unknown): string {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

/** The text under `key`, or null when absent or null; anything else is refused with `where`. */
function optionalText(object: JsonObject, key: string, where: string): string | null {
  const value = object[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'string')
    throw new Error(`${where}: "${key}" must be text, not ${describe(value)}`);
  return value;
}

function isFavoriteValue(value: unknown): boolean {
  return value !== undefined && value !== false && value !== null && value !== 0 && value !== '';
}

function readFragment(
  value: unknown,
  position: number,
  where: string,
  rules: LanguageRules,
): ImportFragment {
  const at = `${where}, fragment ${position + 1}`;
  if (!isObject(value)) throw new Error(`${at} is ${describe(value)}, not a fragment object`);
  const language = optionalText(value, 'language', at);
  return {
    title: optionalText(value, 'title', at) || `Fragment ${position + 1}`,
    content: optionalText(value, 'content', at) ?? '',
    language: language === null ? 'plaintext' : (rules.resolveLanguage(language) ?? null),
  };
}

/** Checks one record of the own format and applies its defaults; a wrong-typed field is refused. */
export function readImportRecord(
  value: unknown,
  index: number,
  rules: LanguageRules,
): ImportRecord {
  const where = `Snippet ${index + 1}`;
  if (!isObject(value)) throw new Error(`${where} is ${describe(value)}, not a snippet object`);
  const tags = value.tags;
  if (tags !== undefined && tags !== null && !Array.isArray(tags)) {
    throw new Error(`${where}: "tags" must be a list of names, not ${describe(tags)}`);
  }
  const tagNames = (tags ?? []).map((name: unknown) => {
    if (typeof name !== 'string')
      throw new Error(`${where}: every tag must be text, not ${describe(name)}`);
    return name;
  });
  const fragments = Array.isArray(value.fragments)
    ? value.fragments.map((fragment: unknown, position) =>
        readFragment(fragment, position, where, rules),
      )
    : [];
  return {
    title: optionalText(value, 'title', where) ?? 'Untitled',
    description: optionalText(value, 'description', where) ?? '',
    folder: optionalText(value, 'folder', where) || null,
    // An empty name would make a tag nobody can see or pick.
    tags: tagNames.filter((name) => name !== ''),
    isFavorite: isFavoriteValue(value.is_favorite),
    createdAt: optionalText(value, 'created_at', where) || null,
    updatedAt: optionalText(value, 'updated_at', where) || null,
    fragments,
    context: optionalText(value, 'context', where) || null,
  };
}

/**
 * The records of an import file, all checked before anything is written, so a bad file changes
 * nothing. Throws the message the import reports.
 */
export function readImportFile(
  text: string,
  format: ImportFormat,
  rules: LanguageRules,
): ImportRecord[] {
  const value: unknown = JSON.parse(text.startsWith('\uFEFF') ? text.slice(1) : text);
  let records: unknown[];
  if (format === 'snippetslab') {
    records = readSnippetsLabExport(value, rules.lexerToLanguage);
  } else {
    if (!Array.isArray(value)) throw new Error(INVALID_TAVRIN_MESSAGE);
    records = value;
  }
  if (records.length === 0) throw new Error(NO_SNIPPETS_MESSAGE);
  return records.map((record, index) => readImportRecord(record, index, rules));
}
