// Test-only: a small stand-in for the language table's two lookups, enough for the import's tests.
import type { LanguageRules } from './importRecords';

const NAMES: Record<string, string> = {
  plaintext: 'plaintext',
  'plain text': 'plaintext',
  text: 'plaintext',
  python: 'python',
  py: 'python',
  javascript: 'javascript',
  js: 'javascript',
  sql: 'sql',
  postgres: 'sql',
  bash: 'bash',
  shell: 'bash',
};

export const testLanguageRules: LanguageRules = {
  resolveLanguage: (name) => NAMES[name.toLowerCase()],
  lexerToLanguage: (lexer) => {
    if (lexer === 'TextLexer') return 'plaintext';
    const name = lexer.endsWith('Lexer') ? lexer.slice(0, -'Lexer'.length) : lexer;
    return NAMES[name.toLowerCase()] ?? 'plaintext';
  },
};
