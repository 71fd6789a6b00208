import type { LanguageDescription, LanguageSupport } from '@codemirror/language';
import { languages } from '@codemirror/language-data';

// The editor toolkit's catalogue: every description loads its support in its own chunk, once per
// page; a failed load is tried again on the next request.

/**
 * The first catalogue description answering to the stored value, compared exactly: a value with
 * capital letters never matches, since descriptions answer to lower-cased names only.
 */
export function findLanguageDescription(
  value: string | null | undefined,
): LanguageDescription | undefined {
  if (!value) return undefined;
  return languages.find((description) => description.alias.includes(value));
}

/** The editor's support for a stored language value, or none for plain text. */
export async function loadLanguageExtension(
  value: string | null | undefined,
): Promise<LanguageSupport | undefined> {
  const description = findLanguageDescription(value);
  return description ? description.load() : undefined;
}

export function loadMarkdownExtension(): Promise<LanguageSupport | undefined> {
  return loadLanguageExtension('markdown');
}
