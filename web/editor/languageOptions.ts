/** One snippet language: `value` is what a fragment and the settings row store. */
export interface LanguageOption {
  value: string;
  label: string;
  aliases: readonly string[];
}

/** The languages the product offers, in their defining order. */
export const LANGUAGE_OPTIONS: readonly LanguageOption[] = [
  { value: 'plaintext', label: 'Plain Text', aliases: ['txt', 'text', 'plain text'] },
  { value: 'javascript', label: 'JavaScript', aliases: ['js', 'javascript'] },
  { value: 'typescript', label: 'TypeScript', aliases: ['ts', 'typescript'] },
  { value: 'python', label: 'Python', aliases: ['py', 'python'] },
  { value: 'java', label: 'Java', aliases: ['java'] },
  { value: 'c', label: 'C', aliases: ['c'] },
  { value: 'cpp', label: 'C++', aliases: ['cpp'] },
  { value: 'csharp', label: 'C#', aliases: ['csharp'] },
  { value: 'go', label: 'Go', aliases: [] },
  { value: 'ruby', label: 'Ruby', aliases: [] },
  { value: 'swift', label: 'Swift', aliases: [] },
  { value: 'kotlin', label: 'Kotlin', aliases: [] },
  { value: 'rust', label: 'Rust', aliases: [] },
  { value: 'php', label: 'PHP', aliases: [] },
  { value: 'html', label: 'HTML', aliases: [] },
  { value: 'css', label: 'CSS', aliases: [] },
  { value: 'json', label: 'JSON', aliases: [] },
  { value: 'markdown', label: 'Markdown', aliases: [] },
  { value: 'sql', label: 'SQL', aliases: ['postgresql', 'postgres', 'psql'] },
  { value: 'bash', label: 'Bash', aliases: ['sh', 'shell'] },
];

/**
 * The languages sorted by label with the page's locale-aware comparison: the order of every
 * language list the user sees and of the list sent with AI requests.
 */
export const languageOptionList: readonly LanguageOption[] = [...LANGUAGE_OPTIONS]
  .map(({ label, value, aliases }) => ({ label, value, aliases }))
  .sort((a, b) => a.label.localeCompare(b.label));

/** The label of a stored value, or none when the value is not in the table. */
export function languageLabel(value: string | null | undefined): string | undefined {
  return LANGUAGE_OPTIONS.find((option) => option.value === value)?.label;
}

/** The language value a name stands for (value, label or alias, without regard to case). */
export function resolveLanguage(name: string | null | undefined): string | undefined {
  if (name == null) return undefined;
  const wanted = name.toLowerCase();
  return languageOptionList.find(
    (option) =>
      option.value === wanted ||
      option.label.toLowerCase() === wanted ||
      option.aliases.some((alias) => alias.toLowerCase() === wanted),
  )?.value;
}

// SnippetsLab lexer names with a fixed meaning; others fall back to the name without "Lexer".
const LEXER_LANGUAGES: Readonly<Record<string, string>> = {
  SqlLexer: 'sql',
  PythonLexer: 'python',
  Python3Lexer: 'python',
  JavascriptLexer: 'javascript',
  JavaLexer: 'java',
  CLexer: 'c',
  CppLexer: 'cpp',
  CSharpLexer: 'csharp',
  GoLexer: 'go',
  RubyLexer: 'ruby',
  SwiftLexer: 'swift',
  KotlinLexer: 'kotlin',
  RustLexer: 'rust',
  PhpLexer: 'php',
  HtmlLexer: 'html',
  CssLexer: 'css',
  JsonLexer: 'json',
  MarkdownLexer: 'markdown',
  BashLexer: 'bash',
  ShellLexer: 'bash',
  TypeScriptLexer: 'typescript',
  TextLexer: 'plaintext',
};

/** The language value of a SnippetsLab lexer name; "plaintext" when nothing fits. */
export function lexerToLanguage(lexer: string | null | undefined): string {
  const name = lexer ?? '';
  if (Object.hasOwn(LEXER_LANGUAGES, name)) return LEXER_LANGUAGES[name]!;
  const stem = name.endsWith('Lexer') ? name.slice(0, -'Lexer'.length) : name;
  return resolveLanguage(stem.toLowerCase()) ?? 'plaintext';
}
