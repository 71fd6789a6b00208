import { truncate } from './codeFacts';
import { detectLanguage } from './languageDetector';
import { languageInfo, languageNamedIn, LANGUAGES, resolveLanguageName } from './languages';
import { LOCAL_MODEL_NOTE } from './metadataModel';

export interface ContextFragment {
  title: string | null;
  content: string | null;
  language: string | null;
}

export interface ContextSnippet {
  title: string | null;
  description: string | null;
  fragments: ContextFragment[];
}

export interface CodeRequest {
  prompt: string;
  language: string | null;
  fragments: ContextSnippet[];
  fragmentTitle: string | null;
  snippetTitle: string | null;
  snippetDescription: string | null;
  languageOptions: string[];
  model: string | null;
  provider: string | null;
}

export interface CodeAnswer {
  code: string;
  language: string;
  fragmentTitle: string;
  snippetTitle: string;
  description: string;
}

const PROMPT_STOPWORDS = new Set(
  `a an the and or of to in into for on with by from that which who please write create make generate build
   implement code function method program script snippet me my i we us you some simple small little quick new
   can could would should will using use language that's it its this these those return returns given takes
   all any also just very is are be been get gets`
    .split(/\s+/)
    .filter(Boolean),
);

function textOf(value: string | null): string {
  return value ?? '';
}

/** Key words of the prompt, without filler words and language names. */
function promptWords(prompt: string): string[] {
  const languageWords = new Set(LANGUAGES.flatMap((language) => language.names));
  return (prompt.toLowerCase().match(/[a-z][a-z0-9]*/g) ?? []).filter(
    (word) => !PROMPT_STOPWORDS.has(word) && !languageWords.has(word),
  );
}

function chooseLanguage(request: CodeRequest): string {
  const allowed = request.languageOptions;
  const ok = (value: string | undefined) =>
    value !== undefined && (allowed.length === 0 || allowed.includes(value));
  const named = languageNamedIn(request.prompt);
  if (ok(named)) return named!;
  const own = resolveLanguageName(request.language);
  if (own && own !== 'plaintext' && ok(own)) return own;
  const counts = new Map<string, number>();
  for (const snippet of request.fragments) {
    for (const fragment of snippet.fragments) {
      const language =
        resolveLanguageName(fragment.language) ?? detectLanguage(textOf(fragment.content));
      if (language !== 'plaintext') counts.set(language, (counts.get(language) ?? 0) + 1);
    }
  }
  const fromContext = [...counts.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  if (ok(fromContext)) return fromContext!;
  return own ?? 'plaintext';
}

type Case = 'camel' | 'snake' | 'pascal' | 'kebab';

function nameFrom(words: string[], style: Case): string {
  const parts = words.length > 0 ? words.slice(0, 3) : ['generated', 'code'];
  const cap = (word: string) => word[0]!.toUpperCase() + word.slice(1);
  if (style === 'snake') return parts.join('_');
  if (style === 'kebab') return parts.join('-');
  if (style === 'pascal') return parts.map(cap).join('');
  return parts[0]! + parts.slice(1).map(cap).join('');
}

function template(
  language: string,
  words: string[],
  prompt: string,
  contextTitles: string[],
): string {
  const request = truncate(prompt, 160);
  const context =
    contextTitles.length > 0
      ? `Context: ${contextTitles.join(', ')}.`
      : 'No context snippets were chosen.';
  const camel = nameFrom(words, 'camel');
  const snake = nameFrom(words, 'snake');
  const pascal = nameFrom(words, 'pascal');
  const lines = [`Request: ${request}`, context, LOCAL_MODEL_NOTE];
  const slash = lines.map((line) => `// ${line}`).join('\n');
  const hash = lines.map((line) => `# ${line}`).join('\n');
  switch (language) {
    case 'javascript':
      return `${slash}\nexport function ${camel}(input) {\n  // Replace this body with the real implementation.\n  return input;\n}\n`;
    case 'typescript':
      return `${slash}\nexport function ${camel}<T>(input: T): T {\n  // Replace this body with the real implementation.\n  return input;\n}\n`;
    case 'python':
      return `${hash}\n\n\ndef ${snake}(value):\n    """${request}"""\n    return value\n`;
    case 'java':
      return `${slash}\npublic class ${pascal} {\n    public static <T> T ${camel}(T input) {\n        return input;\n    }\n}\n`;
    case 'kotlin':
      return `${slash}\nfun <T> ${camel}(input: T): T {\n    return input\n}\n`;
    case 'swift':
      return `${slash}\nfunc ${camel}<T>(_ input: T) -> T {\n    return input\n}\n`;
    case 'csharp':
      return `${slash}\npublic static class ${pascal}\n{\n    public static T Run<T>(T input)\n    {\n        return input;\n    }\n}\n`;
    case 'go':
      return `${slash}\npackage main\n\nfunc ${pascal}[T any](input T) T {\n\treturn input\n}\n`;
    case 'rust':
      return `${slash}\npub fn ${snake}<T>(input: T) -> T {\n    input\n}\n`;
    case 'c':
      return `/* ${lines.join('\n   ')} */\n#include <stdio.h>\n\nvoid ${snake}(void) {\n    printf("${snake}\\n");\n}\n`;
    case 'cpp':
      return `${slash}\n#include <utility>\n\ntemplate <typename T>\nT ${camel}(T input) {\n    return input;\n}\n`;
    case 'ruby':
      return `${hash}\ndef ${snake}(value)\n  value\nend\n`;
    case 'php':
      return `<?php\n${slash}\nfunction ${camel}($input)\n{\n    return $input;\n}\n`;
    case 'bash':
      return `#!/usr/bin/env bash\n${hash}\nset -euo pipefail\n\n${snake}() {\n  echo "$@"\n}\n\n${snake} "$@"\n`;
    case 'sql':
      return `${lines.map((line) => `-- ${line}`).join('\n')}\nSELECT *\nFROM ${snake}\nLIMIT 10;\n`;
    case 'html':
      return `<!-- ${lines.join(' ')} -->\n<section class="${nameFrom(words, 'kebab')}">\n  <h2>${humanTitle(words)}</h2>\n</section>\n`;
    case 'css':
      return `/* ${lines.join(' ')} */\n.${nameFrom(words, 'kebab')} {\n  display: block;\n}\n`;
    case 'json':
      return `${JSON.stringify({ name: snake, description: request, note: LOCAL_MODEL_NOTE }, null, 2)}\n`;
    case 'markdown':
      return `# ${humanTitle(words)}\n\n${request}\n\n_${context} ${LOCAL_MODEL_NOTE}_\n`;
    default:
      return `${humanTitle(words)}\n\n${request}\n\n${context}\n${LOCAL_MODEL_NOTE}\n`;
  }
}

function humanTitle(words: string[]): string {
  const parts = words.length > 0 ? words.slice(0, 5) : ['generated', 'code'];
  return parts.map((word) => word[0]!.toUpperCase() + word.slice(1)).join(' ');
}

/** Code for a prompt in the fragment's language, shaped by the context: the local model behind generate-code. */
export function generateCode(request: CodeRequest): CodeAnswer {
  const language = chooseLanguage(request);
  const words = promptWords(request.prompt);
  const contextTitles = request.fragments
    .map((snippet) => textOf(snippet.title).trim())
    .filter(Boolean)
    .filter((title, index, all) => all.indexOf(title) === index)
    .slice(0, 5);
  const code = template(language, words, request.prompt, contextTitles);
  const info = languageInfo(language);
  const fileStem = nameFrom(
    words,
    language === 'javascript' || language === 'typescript' ? 'camel' : 'snake',
  );
  return {
    code,
    language,
    fragmentTitle:
      info && language !== 'plaintext' ? `${fileStem}.${info.extension}` : humanTitle(words),
    snippetTitle: humanTitle(words),
    description: `${truncate(request.prompt, 200)} (${LOCAL_MODEL_NOTE})`,
  };
}
