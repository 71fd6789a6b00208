import { jsPDF } from 'jspdf';
import { describe, expect, it, vi } from 'vitest';
import { dealLineIntoRows, drawPdfCodeBlock } from './drawPdfCodeBlock';
import { normalizePdfLanguage, PDF_CODE_TEXT_COLOR, PDF_TOKEN_COLORS_LIGHT } from './pdfCodeTheme';
import { codeLines, linesFromTokens, tokensFromMarkup } from './pdfCodeTokens';
import type { PdfCodeTheme } from './pdfExportOptions';
import { PdfLayout } from './pdfLayout';
import { readPdfPages } from '../testSupport/readPdfPages';

const BLACK = [0, 0, 0] as const;

function block(
  code: string,
  language: string | null,
  size = 9,
  options: { theme?: PdfCodeTheme; y?: number } = {},
) {
  const doc = new jsPDF({ unit: 'mm', format: 'a4', compress: false });
  const layout = new PdfLayout(doc, options.theme ?? 'light');
  layout.y = options.y ?? 20;
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  try {
    drawPdfCodeBlock(layout, code, language, size);
    return {
      doc,
      layout,
      pages: readPdfPages(doc),
      warnings: warn.mock.calls.map((c) => String(c[0])),
    };
  } finally {
    warn.mockRestore();
  }
}

/** PDF colours are written with three decimals, so a channel may come back one off. */
function expectColor(actual: readonly number[], expected: readonly number[]) {
  actual.forEach((channel, index) =>
    expect(Math.abs(channel - expected[index]!)).toBeLessThanOrEqual(1),
  );
}

/** The printed rows: texts grouped by page and baseline, joined in order. */
function rowsOf(pages: ReturnType<typeof readPdfPages>) {
  return pages.flatMap((page, index) => {
    const rows = new Map<number, string>();
    for (const t of page.texts) rows.set(t.y, (rows.get(t.y) ?? '') + t.text);
    return [...rows].map(([y, text]) => ({ page: index + 1, y, text }));
  });
}

describe('normalizePdfLanguage', () => {
  it.each([
    [null, 'plaintext'],
    ['', 'plaintext'],
    ['  ', 'plaintext'],
    ['JS ', 'javascript'],
    ['tsx', 'typescript'],
    ['Py', 'python'],
    ['C#', 'csharp'],
    ['c++', 'cpp'],
    ['yml', 'yaml'],
    ['Rust', 'rust'],
  ])('%j is highlighted as %s', (written, expected) => {
    expect(normalizePdfLanguage(written)).toBe(expected);
  });
});

describe('code tokens', () => {
  it('colours scopes, returns to the default colour after every closing tag and decodes text', () => {
    const markup =
      '<span class="hljs-keyword">if</span> a &lt; b &amp;&amp; c &#x27;q&#39; ' +
      '<span class="hljs-title function_">f</span><span class="hljs-unknown">u</span>' +
      '<span class="hljs-string">"x<span class="hljs-subst">y</span>z"</span><b>';
    const tokens = tokensFromMarkup(markup, PDF_TOKEN_COLORS_LIGHT, BLACK);
    expect(tokens.map((t) => [t.text, t.color])).toEqual([
      ['if', PDF_TOKEN_COLORS_LIGHT.keyword],
      [" a < b && c 'q' ", BLACK],
      ['f', PDF_TOKEN_COLORS_LIGHT.title],
      ['u', BLACK],
      ['"x', PDF_TOKEN_COLORS_LIGHT.string],
      ['y', BLACK],
      ['z"', BLACK],
    ]);
  });

  it('cuts lines at line feeds, keeps inner empty lines and drops a final line feed', () => {
    const lines = linesFromTokens([
      { text: 'a\n\nb', color: BLACK },
      { text: 'c\n', color: PDF_TOKEN_COLORS_LIGHT.string! },
    ]);
    expect(lines.map((line) => line.map((t) => t.text))).toEqual([['a'], [], ['b', 'c']]);
  });

  it('prints plain text as one uncoloured token per line', () => {
    const lines = codeLines('let x = 1;\nreturn x', 'plaintext', PDF_TOKEN_COLORS_LIGHT, BLACK);
    expect(lines).toEqual([
      [{ text: 'let x = 1;', color: BLACK }],
      [{ text: 'return x', color: BLACK }],
    ]);
  });

  it('highlights JavaScript keywords and guesses an unknown language from the code', () => {
    const known = codeLines('const x = "a";', 'javascript', PDF_TOKEN_COLORS_LIGHT, BLACK);
    expect(known[0]).toContainEqual({ text: 'const', color: PDF_TOKEN_COLORS_LIGHT.keyword });
    const guessed = codeLines(
      '#include <stdio.h>\nint main(void) {\n  printf("hi");\n  return 0;\n}\n',
      'made-up-language',
      PDF_TOKEN_COLORS_LIGHT,
      BLACK,
    );
    expect(guessed).toHaveLength(5);
    expect(guessed.flat().some((t) => t.color !== BLACK)).toBe(true);
  });
});

describe('dealLineIntoRows', () => {
  it('keeps every character but the break blanks, and each its colour', () => {
    const red = [255, 0, 0] as const;
    const line = [
      { text: 'alpha beta', color: BLACK },
      { text: '    gamma', color: red },
    ];
    const rows = dealLineIntoRows(line, ['alpha', 'beta', '   gamma']);
    expect(rows).toEqual([
      [{ text: 'alpha', color: BLACK }],
      [{ text: 'beta', color: BLACK }],
      [{ text: '   gamma', color: red }],
    ]);
  });
});

describe('drawPdfCodeBlock', () => {
  it('sets rows size x 0.525 mm apart from y + 3, on bands, and leaves y below the block', () => {
    const { pages, layout, doc } = block('a\n\nb\n', null, 9, { y: 50 });
    const rows = rowsOf(pages);
    expect(rows.map((r) => r.text)).toEqual(['a', 'b']);
    expect(rows[0]!.y).toBeCloseTo(53, 3);
    expect(rows[1]!.y).toBeCloseTo(53 + 2 * 4.725, 3);
    expect(pages[0]!.texts[0]).toMatchObject({ font: 'courier-normal', size: 9 });
    expect(pages[0]!.texts[0]!.x).toBeCloseTo(23, 3);
    // Three rows, the empty one included, each on its band.
    expect(pages[0]!.rects).toHaveLength(3);
    expect(pages[0]!.rects[1]!.x).toBeCloseTo(20, 3);
    expectColor(pages[0]!.rects[1]!.color, [245, 245, 245]);
    expect(pages[0]!.rects[1]!.top).toBeCloseTo(53 + 4.725 - 3, 3);
    expect(pages[0]!.rects[1]!.bottom).toBeCloseTo(53 + 2 * 4.725, 3);
    expect(layout.y).toBeCloseTo(53 + 2 * 4.725 + 4.725 + 3, 3);
    expect(doc.getFont().fontName).toBe('helvetica');
  });

  it('prints nothing and keeps y for empty code', () => {
    const { pages, layout } = block('', 'js');
    expect(pages[0]!.texts).toEqual([]);
    expect(layout.y).toBe(20);
  });

  it('wraps a long line into rows that lose only the break blanks', () => {
    const words = Array.from({ length: 60 }, (_, i) => `w${i}`);
    const { pages } = block(`${words.join(' ')}\n${'x'.repeat(200)}`, null);
    const rows = rowsOf(pages);
    expect(rows.length).toBeGreaterThan(3);
    const joined = rows.map((r) => r.text).join(' ');
    expect(joined.replace(/ x/g, 'x')).toContain(words.join(' '));
    expect(rows.map((r) => r.text).join('')).toContain('x'.repeat(200));
    const doc = new jsPDF({ unit: 'mm' });
    doc.setFont('courier', 'normal');
    doc.setFontSize(9);
    for (const row of rows) expect(doc.getTextWidth(row.text)).toBeLessThanOrEqual(210 - 46 + 0.01);
  });

  it('continues on a new page at baseline 23 and skips the band of a row ending at the margin', () => {
    const content = Array.from({ length: 120 }, (_, i) => `row ${i}`).join('\n');
    const { pages, layout, warnings } = block(content, null, 9);
    expect(pages).toHaveLength(3);
    const rows = rowsOf(pages);
    expect(rows).toHaveLength(120);
    const secondPage = rows.filter((r) => r.page === 2);
    expect(secondPage[0]!.y).toBeCloseTo(23, 3);
    for (const row of rows) expect(row.y + 4.725).toBeLessThanOrEqual(297 - 20 + 1e-6);
    // Every page's band stops short of the bottom margin tolerance.
    for (const page of pages) {
      for (const rect of page.rects) expect(rect.bottom).toBeLessThan(297 - 20 - 0.5 + 1e-6);
    }
    expect(layout.y).toBeCloseTo(rows.at(-1)!.y + 4.725 + 3, 3);
    expect(layout.doc.getCurrentPageInfo().pageNumber).toBe(3);
    expect(warnings.every((w) => w.startsWith('[PDF] Skip'))).toBe(true);
  });

  it('gives no band to a row whose band would end within the tolerance of the bottom margin', () => {
    // Baseline 272.1 + 4.725 = 276.825: inside the page, but within 0.5 mm of 277.
    const { pages, warnings } = block('last', null, 9, { y: 269.1 });
    expect(rowsOf(pages)).toEqual([{ page: 1, y: expect.closeTo(272.1, 3), text: 'last' }]);
    expect(pages[0]!.rects).toEqual([]);
    expect(warnings[0]).toMatch(/^\[PDF\] Skip near-bottom bg/);
  });

  it('uses the dark theme colours for unscoped text and bands', () => {
    const { pages } = block('just text', null, 9, { theme: 'dark' });
    expectColor(pages[0]!.texts[0]!.color, PDF_CODE_TEXT_COLOR.dark);
    expectColor(pages[0]!.rects[0]!.color, [30, 30, 30]);
  });

  it('handles a 20,000-line fragment', () => {
    const content = Array.from({ length: 20_000 }, (_, i) => `let v${i} = ${i};`).join('\n');
    const { pages } = block(content, 'javascript', 9);
    // 53 rows fit between baseline 23 and the bottom margin.
    expect(pages.length).toBe(Math.ceil(20_000 / 53));
  });
});
