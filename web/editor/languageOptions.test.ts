import { describe, expect, it } from 'vitest';
import {
  LANGUAGE_OPTIONS,
  languageOptionList,
  lexerToLanguage,
  resolveLanguage,
} from './languageOptions';

describe('language table', () => {
  it('holds 20 languages with lower-case values, listed by label', () => {
    expect(LANGUAGE_OPTIONS).toHaveLength(20);
    expect(LANGUAGE_OPTIONS.every((o) => o.value === o.value.toLowerCase())).toBe(true);
    expect(languageOptionList.map((o) => o.label)).toEqual([
      'Bash',
      'C',
      'C#',
      'C++',
      'CSS',
      'Go',
      'HTML',
      'Java',
      'JavaScript',
      'JSON',
      'Kotlin',
      'Markdown',
      'PHP',
      'Plain Text',
      'Python',
      'Ruby',
      'Rust',
      'SQL',
      'Swift',
      'TypeScript',
    ]);
  });

  it.each([
    ['JS', 'javascript'],
    ['Plain Text', 'plaintext'],
    ['plain text', 'plaintext'],
    ['C++', 'cpp'],
    ['C#', 'csharp'],
    ['c', 'c'],
    ['Postgres', 'sql'],
    ['PSQL', 'sql'],
    ['shell', 'bash'],
    ['yaml', undefined],
    ['perl', undefined],
    [' python', undefined],
    [undefined, undefined],
    [null, undefined],
  ])('resolveLanguage(%j) gives %j', (name, value) => {
    expect(resolveLanguage(name)).toBe(value);
  });

  it.each([
    ['SqlLexer', 'sql'],
    ['Python3Lexer', 'python'],
    ['TextLexer', 'plaintext'],
    ['ShellLexer', 'bash'],
    ['JavaScriptLexer', 'javascript'],
    ['PostgresLexer', 'sql'],
    ['TsLexer', 'typescript'],
    ['YamlLexer', 'plaintext'],
    ['ObjectiveCLexer', 'plaintext'],
    ['', 'plaintext'],
    ['toString', 'plaintext'],
    [null, 'plaintext'],
  ])('lexerToLanguage(%j) gives %j', (lexer, value) => {
    expect(lexerToLanguage(lexer)).toBe(value);
  });
});
