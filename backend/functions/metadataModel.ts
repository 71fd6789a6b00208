import {
  definedNames,
  frequentWords,
  humanise,
  leadingComment,
  truncate,
  wordsOf,
} from './codeFacts';
import { detectLanguage } from './languageDetector';
import { languageInfo } from './languages';

export const LOCAL_MODEL_NOTE = 'Written by the local stand-in model; no AI provider is connected.';

export interface MetadataFragment {
  id: string | null;
  title: string | null;
  content: string | null;
  language: string | null;
}

export interface NamedOption {
  id: string | null;
  name: string;
}

export interface MetadataRequest {
  fragments: MetadataFragment[];
  currentTitle: string | null;
  currentDescription: string | null;
  folderOptions: NamedOption[];
  tagOptions: NamedOption[];
  languageOptions: string[];
  model: string | null;
  provider: string | null;
}

export interface MetadataAnswer {
  title: string;
  description: string;
  tags: string[];
  folder: string;
  fragmentTitles: string[];
  fragmentLanguages: string[];
}

const PLACEHOLDER_TITLES = /^(new fragment|fragment \d+|untitled.*|new snippet|)$/i;

function textOf(value: string | null): string {
  return value ?? '';
}

function optionNames(options: NamedOption[]): string[] {
  return options.map((option) => option.name).filter(Boolean);
}

function fragmentLanguage(fragment: MetadataFragment, allowed: Set<string>): string {
  const detected = detectLanguage(textOf(fragment.content));
  const own = textOf(fragment.language);
  const pick = detected !== 'plaintext' ? detected : own || 'plaintext';
  return allowed.size === 0 || allowed.has(pick)
    ? pick
    : allowed.has('plaintext')
      ? 'plaintext'
      : [...allowed][0]!;
}

function fragmentTitle(fragment: MetadataFragment, language: string): string {
  const code = textOf(fragment.content);
  const name = definedNames(code)[0];
  if (name) return humanise(name);
  const comment = leadingComment(code);
  if (comment) return truncate(comment, 48);
  const own = textOf(fragment.title).trim();
  if (own && !PLACEHOLDER_TITLES.test(own)) return own;
  return `${languageInfo(language)?.label ?? 'Text'} code`;
}

/** Metadata for a snippet, derived from its code: the local model behind generate-metadata. */
export function generateMetadata(request: MetadataRequest): MetadataAnswer {
  const allowed = new Set(request.languageOptions);
  const fragments = request.fragments;
  const languages = fragments.map((fragment) => fragmentLanguage(fragment, allowed));
  const fragmentTitles = fragments.map((fragment, index) =>
    fragmentTitle(fragment, languages[index]!),
  );
  const allCode = fragments.map((fragment) => textOf(fragment.content)).join('\n');
  const names = definedNames(allCode);
  const mainLanguage = languages.find((language) => language !== 'plaintext') ?? 'plaintext';
  const label = languageInfo(mainLanguage)?.label ?? mainLanguage;

  const currentTitle = textOf(request.currentTitle).trim();
  const title =
    (names[0] && humanise(names[0])) ||
    (leadingComment(allCode) && truncate(leadingComment(allCode)!, 60)) ||
    (currentTitle && !PLACEHOLDER_TITLES.test(currentTitle) ? currentTitle : '') ||
    `${label} snippet`;

  const described = names.slice(0, 3).map((name) => `\`${name}\``);
  const lineCount = allCode.split('\n').filter((line) => line.trim() !== '').length;
  const description = [
    described.length > 0
      ? `${label} snippet defining ${described.join(', ')}.`
      : `${label} snippet of ${lineCount} line${lineCount === 1 ? '' : 's'}.`,
    LOCAL_MODEL_NOTE,
  ].join(' ');

  // Existing tags and folders win when their names match the code's words.
  const codeWords = new Set([...names.flatMap(wordsOf), ...frequentWords(allCode, 30)]);
  const tagNames = optionNames(request.tagOptions);
  const matchingTags = tagNames.filter(
    (name) =>
      codeWords.has(name.toLowerCase()) ||
      name.toLowerCase() === mainLanguage ||
      name.toLowerCase() === label.toLowerCase(),
  );
  const tags: string[] = [];
  for (const tag of [
    ...matchingTags,
    ...(mainLanguage !== 'plaintext' ? [label] : []),
    ...frequentWords(allCode, 6),
  ]) {
    if (tags.length >= 5) break;
    if (!tags.some((existing) => existing.toLowerCase() === tag.toLowerCase())) tags.push(tag);
  }

  const folderNames = optionNames(request.folderOptions);
  const folder =
    folderNames.find((name) => [mainLanguage, label.toLowerCase()].includes(name.toLowerCase())) ??
    folderNames.find((name) => codeWords.has(name.toLowerCase())) ??
    (mainLanguage === 'plaintext' ? 'General' : label);

  return { title, description, tags, folder, fragmentTitles, fragmentLanguages: languages };
}
