// The snippet languages the application offers, with the words that name them in prompts.

export interface LanguageInfo {
  value: string;
  label: string;
  names: readonly string[];
  extension: string;
}

export const LANGUAGES: readonly LanguageInfo[] = [
  {
    value: 'plaintext',
    label: 'Plain Text',
    names: ['text', 'plaintext', 'plain text'],
    extension: 'txt',
  },
  {
    value: 'javascript',
    label: 'JavaScript',
    names: ['javascript', 'js', 'node', 'nodejs', 'node.js'],
    extension: 'js',
  },
  { value: 'typescript', label: 'TypeScript', names: ['typescript', 'ts'], extension: 'ts' },
  { value: 'python', label: 'Python', names: ['python', 'py', 'python3'], extension: 'py' },
  { value: 'java', label: 'Java', names: ['java'], extension: 'java' },
  { value: 'c', label: 'C', names: ['c'], extension: 'c' },
  { value: 'cpp', label: 'C++', names: ['cpp', 'c++'], extension: 'cpp' },
  { value: 'csharp', label: 'C#', names: ['csharp', 'c#', 'dotnet', '.net'], extension: 'cs' },
  { value: 'go', label: 'Go', names: ['go', 'golang'], extension: 'go' },
  { value: 'ruby', label: 'Ruby', names: ['ruby', 'rb'], extension: 'rb' },
  { value: 'swift', label: 'Swift', names: ['swift'], extension: 'swift' },
  { value: 'kotlin', label: 'Kotlin', names: ['kotlin', 'kt'], extension: 'kt' },
  { value: 'rust', label: 'Rust', names: ['rust', 'rs'], extension: 'rs' },
  { value: 'php', label: 'PHP', names: ['php'], extension: 'php' },
  { value: 'html', label: 'HTML', names: ['html', 'webpage', 'web page'], extension: 'html' },
  { value: 'css', label: 'CSS', names: ['css', 'stylesheet'], extension: 'css' },
  { value: 'json', label: 'JSON', names: ['json'], extension: 'json' },
  { value: 'markdown', label: 'Markdown', names: ['markdown', 'md'], extension: 'md' },
  {
    value: 'sql',
    label: 'SQL',
    names: ['sql', 'postgres', 'postgresql', 'mysql', 'sqlite'],
    extension: 'sql',
  },
  {
    value: 'bash',
    label: 'Bash',
    names: ['bash', 'shell', 'sh', 'zsh', 'shell script'],
    extension: 'sh',
  },
];

const byValue = new Map(LANGUAGES.map((language) => [language.value, language]));

export function languageInfo(value: string): LanguageInfo | undefined {
  return byValue.get(value);
}

/** Maps a value, label or name (any case) to a language value. */
export function resolveLanguageName(name: unknown): string | undefined {
  if (typeof name !== 'string') return undefined;
  const wanted = name.trim().toLowerCase();
  return LANGUAGES.find(
    (language) =>
      language.value === wanted ||
      language.label.toLowerCase() === wanted ||
      language.names.includes(wanted),
  )?.value;
}

/** The language a prompt asks for by name ("... in Python"), if any. Single letters count only as "in C". */
export function languageNamedIn(prompt: string): string | undefined {
  const text = ` ${prompt.toLowerCase()} `;
  for (const language of LANGUAGES) {
    if (language.value === 'plaintext') continue;
    for (const name of language.names) {
      const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      const pattern =
        name.length <= 2
          ? new RegExp(`\\b(in|using|with) ${escaped}(?![\\w+#])`)
          : new RegExp(`(^|[^\\w])${escaped}(?![\\w+#])`);
      if (pattern.test(text)) return language.value;
    }
  }
  return undefined;
}
