import hljs from 'highlight.js';
import type { Rgb } from './pdfExportOptions';
import type { PdfTokenColors } from './pdfCodeTheme';

export interface PdfToken {
  text: string;
  color: Rgb;
}

export type PdfCodeLine = PdfToken[];

// Guessing runs every known grammar over the text; a sample from the top is enough to tell, and
// keeps a very long fragment from costing seconds per grammar.
const GUESS_SAMPLE_CHARS = 8000;

/** The highlighter's marked-up text for the code, or null when it can make none. */
export function highlightCode(code: string, language: string): string | null {
  try {
    if (hljs.getLanguage(language)) {
      return hljs.highlight(code, { language, ignoreIllegals: true }).value;
    }
    const guessed = hljs.highlightAuto(code.slice(0, GUESS_SAMPLE_CHARS)).language;
    if (guessed && hljs.getLanguage(guessed)) {
      return hljs.highlight(code, { language: guessed, ignoreIllegals: true }).value;
    }
    return null;
  } catch (error) {
    console.warn('[PDF] Highlighting failed, printing the code without colours:', error);
    return null;
  }
}

function decodeEntities(text: string): string {
  return text
    .replace(/&#x([0-9a-f]+);/gi, (_, hex: string) => fromCodePoint(Number.parseInt(hex, 16)))
    .replace(/&#(\d+);/g, (_, decimal: string) => fromCodePoint(Number.parseInt(decimal, 10)))
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&')
    .replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'");
}

function fromCodePoint(code: number): string {
  return Number.isInteger(code) && code >= 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '';
}

const SPAN_TAG = /(<span[^>]*>|<\/span>)/;
const CLASS_ATTRIBUTE = /class="([^"]*)"/;

function scopeOf(openingTag: string): string | null {
  const classes = (CLASS_ATTRIBUTE.exec(openingTag)?.[1] ?? '').split(/\s+/);
  const scoped = classes.find((name) => name.startsWith('hljs-'));
  return scoped ? scoped.slice('hljs-'.length) : null;
}

/**
 * Cuts marked-up text into coloured tokens. Spans are not tracked as nested: a closing tag always
 * returns to the default colour.
 */
export function tokensFromMarkup(
  markup: string,
  colors: PdfTokenColors,
  defaultColor: Rgb,
): PdfToken[] {
  const tokens: PdfToken[] = [];
  let color = defaultColor;
  for (const piece of markup.split(SPAN_TAG)) {
    if (!piece) continue;
    if (piece.startsWith('<span')) {
      const scope = scopeOf(piece);
      if (scope !== null) color = colors[scope] ?? defaultColor;
    } else if (piece === '</span>') {
      color = defaultColor;
    } else if (piece.startsWith('<')) {
      continue;
    } else {
      const text = decodeEntities(piece);
      if (text) tokens.push({ text, color });
    }
  }
  return tokens;
}

/** Splits tokens into lines at line feeds; a final line feed adds no empty line. */
export function linesFromTokens(tokens: PdfToken[]): PdfCodeLine[] {
  const lines: PdfCodeLine[] = [];
  let current: PdfCodeLine = [];
  for (const token of tokens) {
    const pieces = token.text.split('\n');
    pieces.forEach((piece, index) => {
      if (index > 0) {
        lines.push(current);
        current = [];
      }
      if (piece) current.push({ text: piece, color: token.color });
    });
  }
  if (current.length > 0) lines.push(current);
  return lines;
}

/** The code as coloured lines, ready to be laid out in rows. */
export function codeLines(
  code: string,
  language: string,
  colors: PdfTokenColors,
  defaultColor: Rgb,
): PdfCodeLine[] {
  // Carriage returns have no glyph in the PDF fonts; a line ends at the line feed alone.
  const text = code.replace(/\r\n?/g, '\n');
  const markup = highlightCode(text, language);
  let tokens = markup === null ? [] : tokensFromMarkup(markup, colors, defaultColor);
  if (tokens.length === 0) tokens = [{ text, color: defaultColor }];
  return linesFromTokens(tokens);
}
