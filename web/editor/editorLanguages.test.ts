import { describe, expect, it } from 'vitest';
import { findLanguageDescription } from './editorLanguages';
import { LANGUAGE_OPTIONS } from './languageOptions';

describe('editor language catalogue', () => {
  const expected: Record<string, string | undefined> = {
    plaintext: undefined,
    javascript: 'JavaScript',
    typescript: 'TypeScript',
    python: 'Python',
    java: 'Java',
    c: 'C',
    cpp: 'C++',
    csharp: 'C#',
    go: 'Go',
    ruby: 'Ruby',
    swift: 'Swift',
    kotlin: 'Kotlin',
    rust: 'Rust',
    php: 'PHP',
    html: 'HTML',
    css: 'CSS',
    json: 'JSON',
    markdown: 'Markdown',
    sql: 'SQL',
    bash: 'Shell',
  };

  it('finds the description of every snippet language', () => {
    const found = Object.fromEntries(
      LANGUAGE_OPTIONS.map((o) => [o.value, findLanguageDescription(o.value)?.name]),
    );
    expect(found).toEqual(expected);
  });

  it('matches other lower-case names the catalogue knows, and never a capitalised one', () => {
    expect(findLanguageDescription('yaml')?.name).toBe('YAML');
    expect(findLanguageDescription('Python')).toBeUndefined();
    expect(findLanguageDescription('no-such-language')).toBeUndefined();
    expect(findLanguageDescription(null)).toBeUndefined();
  });

  it('gives C the support of C++', async () => {
    const [c, cpp] = await Promise.all([
      findLanguageDescription('c')!.load(),
      findLanguageDescription('cpp')!.load(),
    ]);
    expect(c.language.name).toBe(cpp.language.name);
  });
});
