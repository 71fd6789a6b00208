import type { PdfCodeTheme, Rgb } from './pdfExportOptions';

/** Short or alternative language names, mapped to the highlighter's own names. */
export const PDF_LANGUAGE_ALIASES: Readonly<Record<string, string>> = {
  js: 'javascript',
  jsx: 'javascript',
  ts: 'typescript',
  tsx: 'typescript',
  py: 'python',
  rb: 'ruby',
  sh: 'bash',
  yml: 'yaml',
  md: 'markdown',
  'c++': 'cpp',
  'c#': 'csharp',
  cs: 'csharp',
};

export type PdfTokenColors = Readonly<Record<string, Rgb>>;

export const PDF_TOKEN_COLORS_LIGHT: PdfTokenColors = {
  keyword: [175, 0, 219],
  string: [26, 127, 55],
  number: [9, 134, 88],
  comment: [106, 153, 85],
  function: [121, 94, 38],
  class: [78, 201, 176],
  variable: [0, 92, 197],
  built_in: [0, 92, 197],
  type: [38, 127, 153],
  attribute: [152, 118, 170],
  property: [0, 92, 197],
  operator: [0, 0, 0],
  punctuation: [0, 0, 0],
  literal: [0, 0, 255],
  title: [121, 94, 38],
  tag: [175, 0, 219],
  name: [175, 0, 219],
  selector: [163, 21, 21],
  regexp: [26, 127, 55],
  meta: [106, 153, 85],
  params: [0, 0, 0],
};

export const PDF_TOKEN_COLORS_DARK: PdfTokenColors = {
  keyword: [197, 134, 192],
  string: [206, 145, 120],
  number: [181, 206, 168],
  comment: [106, 153, 85],
  function: [220, 220, 170],
  class: [78, 201, 176],
  variable: [156, 220, 254],
  built_in: [156, 220, 254],
  type: [78, 201, 176],
  attribute: [156, 220, 254],
  property: [156, 220, 254],
  operator: [220, 220, 220],
  punctuation: [220, 220, 220],
  literal: [156, 220, 254],
  title: [220, 220, 170],
  tag: [86, 156, 214],
  name: [78, 201, 176],
  selector: [215, 186, 125],
  regexp: [209, 105, 105],
  meta: [106, 153, 85],
  params: [220, 220, 220],
};

export const PDF_CODE_BACKGROUND: Readonly<Record<PdfCodeTheme, Rgb>> = {
  light: [245, 245, 245],
  dark: [30, 30, 30],
};

export const PDF_CODE_TEXT_COLOR: Readonly<Record<PdfCodeTheme, Rgb>> = {
  light: [0, 0, 0],
  dark: [220, 220, 220],
};

export const PDF_CODE_INSET = 3;
export const PDF_BOTTOM_TOLERANCE = 0.5;

export function pdfTokenColors(theme: PdfCodeTheme): PdfTokenColors {
  return theme === 'dark' ? PDF_TOKEN_COLORS_DARK : PDF_TOKEN_COLORS_LIGHT;
}

/** The language name handed to the highlighter. */
export function normalizePdfLanguage(language: string | null | undefined): string {
  const written = (language ?? '').trim().toLowerCase();
  if (!written) return 'plaintext';
  return PDF_LANGUAGE_ALIASES[written] ?? written;
}
