/** The few lines around the match's line that a fragment excerpt keeps on each side. */
const CONTEXT_LINES = 5;

function excerptByLines(text: string, position: number): string {
  const lines = text.split('\n');
  // The match's line: the first whose end, counting one line feed per line, lies past the match.
  let line = 0;
  for (let covered = 0; line < lines.length; line += 1) {
    covered += lines[line]!.length + 1;
    if (covered > position) break;
  }
  line = Math.min(line, lines.length - 1);
  const first = Math.max(0, line - CONTEXT_LINES);
  const last = Math.min(lines.length - 1, line + CONTEXT_LINES);
  const shown = lines.slice(first, last + 1);
  if (first > 0) shown.unshift('...');
  if (last < lines.length - 1) shown.push('...');
  return shown.join('\n');
}

/**
 * The part of `text` around the first case-insensitive occurrence of `query`, widened to whole
 * words and marked with "..." where it was cut; or, by lines, up to five lines on each side of
 * the match's line. Empty text when the query does not occur.
 */
export function matchExcerpt(
  text: string,
  query: string,
  maxLength = 100,
  byLines = false,
): string {
  const position = text.toLowerCase().indexOf(query.toLowerCase());
  if (position === -1) return '';
  if (byLines) return excerptByLines(text, position);

  const half = Math.floor((maxLength - query.length) / 2);
  let start = Math.max(0, position - half);
  let end = Math.min(text.length, position + query.length + half);
  if (start > 0 && text[start - 1] !== ' ') {
    const space = text.lastIndexOf(' ', start);
    if (space > 0) start = space + 1;
  }
  if (end < text.length && text[end] !== ' ') {
    const space = text.indexOf(' ', end);
    if (space !== -1) end = space;
  }
  return `${start > 0 ? '...' : ''}${text.slice(start, end)}${end < text.length ? '...' : ''}`;
}
