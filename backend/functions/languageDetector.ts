// Guesses a snippet's language from its text with weighted hints; deterministic and dependency-free.

type Hint = [RegExp, number];

const HINTS: Record<string, Hint[]> = {
  typescript: [
    [/\binterface\s+\w+\s*(<[^>]*>)?\s*\{/, 4],
    [/\btype\s+\w+\s*=\s*/, 3],
    [/:\s*(string|number|boolean|void|unknown|any|never)\b/, 4],
    [/\bas\s+const\b/, 3],
    [/\b(public|private|readonly)\s+\w+\s*:/, 2],
    [/\bimport\s+type\b/, 4],
    [/<\w+>\(/, 1],
  ],
  javascript: [
    [/\bfunction\s*\w*\s*\(/, 2],
    [/\b(const|let|var)\s+\w+\s*=/, 2],
    [/=>/, 1],
    [/\bconsole\.log\(/, 3],
    [/\brequire\(['"]/, 3],
    [/\bmodule\.exports\b/, 4],
    [/\bdocument\.|\bwindow\./, 3],
    [/\bexport\s+(default|const|function|class)\b/, 2],
  ],
  python: [
    [/^\s*def\s+\w+\s*\(.*\)\s*(->\s*[\w[\], ]+)?:\s*$/m, 5],
    [/^\s*(from\s+[\w.]+\s+)?import\s+\w+/m, 2],
    [/\bprint\(/, 2],
    [/\bself\b/, 2],
    [/^\s*(elif|except|with)\b.*:\s*$/m, 3],
    [/^\s*class\s+\w+(\(.*\))?:\s*$/m, 4],
    [/\bNone\b|\bTrue\b|\bFalse\b/, 1],
  ],
  ruby: [
    [/^\s*def\s+\w+[!?]?(\s*\(.*\))?\s*$/m, 3],
    [/^\s*end\s*$/m, 3],
    [/\bputs\s/, 3],
    [/\.each\s+do\s*\|/, 4],
    [/\brequire\s+['"]/, 2],
    [/\battr_accessor\b/, 4],
  ],
  go: [
    [/^package\s+\w+/m, 5],
    [/\bfunc\s+(\(\w+\s+\*?\w+\)\s*)?\w+\s*\(/, 3],
    [/:=/, 2],
    [/\bfmt\.\w+\(/, 4],
  ],
  rust: [
    [/\bfn\s+\w+\s*(<[^>]*>)?\s*\(/, 3],
    [/\blet\s+mut\b/, 4],
    [/\w+!\(/, 2],
    [/\bimpl\b/, 3],
    [/\buse\s+std::/, 4],
    [/->\s*(Result|Option|Self|&?str|String|i32|u32|usize|bool)\b/, 3],
  ],
  java: [
    [/\bpublic\s+(static\s+)?(class|void|final|interface)\b/, 4],
    [/\bSystem\.out\.print/, 5],
    [/\bimport\s+java\./, 5],
    [/\bprivate\s+(static\s+)?(final\s+)?\w+(<[^>]*>)?\s+\w+\s*[;=]/, 2],
  ],
  kotlin: [
    [/\bfun\s+\w+\s*\(/, 4],
    [/\bval\s+\w+/, 2],
    [/\bdata\s+class\b/, 4],
    [/\bprintln\(/, 1],
  ],
  swift: [
    [/\bimport\s+(SwiftUI|Foundation|UIKit)\b/, 5],
    [/\bguard\s+let\b/, 4],
    [/\bfunc\s+\w+\s*\([^)]*\)\s*(->\s*\w+)?\s*\{/, 2],
    [/\bvar\s+\w+\s*:\s*\w+/, 1],
  ],
  csharp: [
    [/\busing\s+System\b/, 5],
    [/\bnamespace\s+[\w.]+/, 3],
    [/\bConsole\.Write(Line)?\(/, 5],
    [/\bpublic\s+(async\s+)?(Task|void|string|int)\s+\w+\s*\(/, 2],
  ],
  cpp: [
    [/#include\s*<(iostream|vector|string|map|memory|algorithm)>/, 5],
    [/\bstd::/, 4],
    [/\bcout\s*<</, 4],
    [/\btemplate\s*</, 3],
  ],
  c: [
    [/#include\s*<(stdio|stdlib|string|math)\.h>/, 5],
    [/\bprintf\s*\(/, 2],
    [/\bint\s+main\s*\(/, 2],
    [/\bmalloc\s*\(/, 3],
  ],
  php: [
    [/<\?php/, 8],
    [/\$\w+\s*=/, 2],
    [/\$this->/, 4],
    [/\becho\s+['"$]/, 2],
  ],
  sql: [
    [/\bSELECT\b[\s\S]*\bFROM\b/i, 5],
    [/\bINSERT\s+INTO\b/i, 5],
    [/\bUPDATE\s+\w+\s+SET\b/i, 5],
    [/\bCREATE\s+(TABLE|INDEX|VIEW)\b/i, 5],
    [/\bDELETE\s+FROM\b/i, 5],
    [/\bWHERE\b/i, 1],
  ],
  bash: [
    [/^#!\/(usr\/)?bin\/(env\s+)?(ba|z)?sh/m, 8],
    [/^\s*(sudo|apt(-get)?|echo|export|cd|mkdir|chmod|grep|curl|npm|git)\s/m, 2],
    [/^\s*(fi|done|esac)\s*$/m, 3],
    [/\$\{?\w+\}?/, 1],
    [/^\s*if\s+\[\[?\s/m, 3],
  ],
  html: [
    [/<!doctype\s+html/i, 8],
    [/<(html|head|body|div|span|section|button|a|p|ul|li|form|input)(\s[^>]*)?>/i, 3],
    [/<\/\w+>/, 2],
  ],
  css: [
    [/^\s*[.#]?[\w-]+(\s*[\w.#:>~+-]+)*\s*\{\s*[\w-]+\s*:[^;{}]+;/m, 5],
    [/@media\b|@keyframes\b/, 4],
    [/\b(color|margin|padding|display|font-size)\s*:/, 2],
  ],
  markdown: [
    [/^#{1,6}\s+\S/m, 3],
    [/^\s*[-*]\s+\S/m, 1],
    [/\[[^\]]+\]\([^)]+\)/, 2],
    [/^```/m, 3],
    [/\*\*[^*]+\*\*/, 1],
  ],
};

const PRIORITY = Object.keys(HINTS);

function looksLikeJson(text: string): boolean {
  const trimmed = text.trim();
  if (!/^[[{]/.test(trimmed)) return false;
  try {
    JSON.parse(trimmed);
    return true;
  } catch {
    return false;
  }
}

/** The most likely language value for a piece of code, or "plaintext". */
export function detectLanguage(code: string): string {
  if (code.trim() === '') return 'plaintext';
  if (looksLikeJson(code)) return 'json';
  let best = 'plaintext';
  let bestScore = 2;
  for (const language of PRIORITY) {
    let score = 0;
    for (const [pattern, weight] of HINTS[language]!) if (pattern.test(code)) score += weight;
    // TypeScript is JavaScript with types: count the shared hints too.
    if (language === 'typescript' && score > 0) {
      for (const [pattern, weight] of HINTS.javascript!)
        if (pattern.test(code)) score += weight / 2;
    }
    if (score > bestScore) {
      best = language;
      bestScore = score;
    }
  }
  return best;
}
