// Reads names and words out of code, for titles and tags.

const DEFINITION_PATTERNS: RegExp[] = [
  /\b(?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)/g,
  /\b(?:def|func|fn|fun|sub)\s+([A-Za-z_][\w]*)/g,
  /\b(?:class|interface|struct|enum|trait|record|module|object)\s+([A-Za-z_][\w]*)/g,
  /\b(?:const|let|var|val)\s+([A-Za-z_$][\w$]*)\s*(?::[^=]+)?=\s*(?:async\s*)?(?:\([^)]*\)|[A-Za-z_$][\w$]*)\s*=>/g,
  /\bCREATE\s+(?:TABLE|VIEW|INDEX|FUNCTION)\s+(?:IF\s+NOT\s+EXISTS\s+)?["`]?([A-Za-z_][\w]*)/gi,
  /^\s*([a-z_][\w-]*)\s*\(\)\s*\{/gm,
];

const KEYWORDS = new Set(
  `a an the and or of to in for on with by from is are be this that it as at if else then do done return
   function def func fn fun class interface struct enum const let var val new public private protected static
   void int string number boolean bool true false null none nil undefined self this import export default
   async await try catch finally throw throws while for each end begin select from where insert update delete
   create table into values set get use using include std main args argv println print printf console log
   echo fi elif type any object list map dict array value values item items data result res req err error`
    .split(/\s+/)
    .filter(Boolean),
);

export function definedNames(code: string): string[] {
  const found: { name: string; index: number }[] = [];
  for (const pattern of DEFINITION_PATTERNS) {
    for (const match of code.matchAll(pattern))
      found.push({ name: match[1]!, index: match.index ?? 0 });
  }
  const seen = new Set<string>();
  return found
    .sort((a, b) => a.index - b.index)
    .map((entry) => entry.name)
    .filter((name) => !KEYWORDS.has(name.toLowerCase()) && !seen.has(name) && seen.add(name));
}

/** Splits camelCase, PascalCase, snake_case and kebab-case names into lower-case words. */
export function wordsOf(name: string): string[] {
  return name
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .replace(/([A-Z]+)([A-Z][a-z])/g, '$1 $2')
    .split(/[^A-Za-z0-9]+/)
    .map((word) => word.toLowerCase())
    .filter((word) => word.length > 1 && !/^\d+$/.test(word));
}

export function humanise(name: string): string {
  return wordsOf(name)
    .map((word) => word[0]!.toUpperCase() + word.slice(1))
    .join(' ');
}

/** The text of the first comment or heading, if the code starts with one. */
export function leadingComment(code: string): string | undefined {
  for (const line of code.split('\n').slice(0, 8)) {
    const match = /^\s*(?:\/\/+|#+(?!!)|--|\/\*+|\*|<!--|;+)\s*(.+?)\s*(?:\*\/|-->)?\s*$/.exec(
      line,
    );
    if (match && /[A-Za-z]{3}/.test(match[1]!)) return match[1]!.replace(/^[*\s]+/, '');
  }
  return undefined;
}

/** Meaningful words of a text or code, most frequent first. */
export function frequentWords(text: string, limit: number): string[] {
  const counts = new Map<string, number>();
  for (const token of text.match(/[A-Za-z_][A-Za-z0-9_]*/g) ?? []) {
    for (const word of wordsOf(token)) {
      if (word.length < 3 || KEYWORDS.has(word)) continue;
      counts.set(word, (counts.get(word) ?? 0) + 1);
    }
  }
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))
    .slice(0, limit)
    .map(([word]) => word);
}

export function truncate(text: string, length: number): string {
  const clean = text.replace(/\s+/g, ' ').trim();
  return clean.length <= length ? clean : `${clean.slice(0, length - 1).trimEnd()}…`;
}
