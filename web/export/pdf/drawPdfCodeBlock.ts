import { codeLines, type PdfCodeLine, type PdfToken } from './pdfCodeTokens';
import {
  normalizePdfLanguage,
  pdfTokenColors,
  PDF_BOTTOM_TOLERANCE,
  PDF_CODE_BACKGROUND,
  PDF_CODE_INSET,
  PDF_CODE_TEXT_COLOR,
} from './pdfCodeTheme';
import { PDF_COLORS, PDF_MARGIN, pdfLineHeight } from './pdfExportOptions';
import type { PdfLayout } from './pdfLayout';

export interface PdfCodeRow {
  tokens: PdfToken[];
  baseline: number;
  page: number;
}

/** The first baseline of a block sits this far below the running position, and on a new page. */
const FIRST_BASELINE_OFFSET = 3;
const MIN_BAND_HEIGHT = 0.2;

/**
 * Cuts a line's tokens into rows that hold `pieces` in order. The blanks the splitter dropped at
 * each break are skipped; every other character keeps its token's colour.
 */
export function dealLineIntoRows(line: PdfCodeLine, pieces: string[]): PdfToken[][] {
  const chars: { char: string; color: PdfToken['color'] }[] = [];
  for (const token of line) for (const char of token.text) chars.push({ char, color: token.color });
  const text = chars.map((entry) => entry.char);
  const rows: PdfToken[][] = [];
  let position = 0;
  pieces.forEach((piece, index) => {
    const pieceLength = [...piece].length;
    if (index > 0) {
      // Skip break blanks until the rest of the line starts with the next piece.
      while (
        position < text.length &&
        /\s/.test(text[position] ?? '') &&
        text.slice(position, position + pieceLength).join('') !== piece
      ) {
        position += 1;
      }
    }
    const isLast = index === pieces.length - 1;
    // A line whose overflow is only a blank ends with an empty piece: that blank is a break blank.
    if (isLast && index > 0 && piece === '' && text.slice(position).every((c) => /\s/.test(c))) {
      return;
    }
    const length = isLast ? text.length - position : pieceLength;
    const row: PdfToken[] = [];
    for (const { char, color } of chars.slice(position, position + length)) {
      const last = row[row.length - 1];
      if (last && last.color === color) last.text += char;
      else row.push({ text: char, color });
    }
    rows.push(row);
    position += length;
  });
  return rows;
}

function layoutRows(layout: PdfLayout, lines: PdfCodeLine[], lineHeight: number): PdfCodeRow[] {
  const { doc } = layout;
  const rowWidth = layout.textWidth - 2 * PDF_CODE_INSET;
  const rows: PdfCodeRow[] = [];
  let page = doc.getCurrentPageInfo().pageNumber;
  let baseline = layout.y + FIRST_BASELINE_OFFSET;
  for (const line of lines) {
    const text = line.map((token) => token.text).join('');
    const pieces = (text ? doc.splitTextToSize(text, rowWidth) : ['']) as string[];
    const rowTokens = pieces.length <= 1 ? [line] : dealLineIntoRows(line, pieces);
    for (const tokens of rowTokens) {
      if (baseline + lineHeight > layout.bottomLimit) {
        page += 1;
        baseline = PDF_MARGIN + FIRST_BASELINE_OFFSET;
      }
      rows.push({ tokens, baseline, page });
      baseline += lineHeight;
    }
  }
  return rows;
}

function showPage(layout: PdfLayout, page: number): void {
  const { doc } = layout;
  while (doc.getNumberOfPages() < page) doc.addPage();
  doc.setPage(page);
}

function drawBands(layout: PdfLayout, rows: PdfCodeRow[], lineHeight: number): void {
  const { doc } = layout;
  const [red, green, blue] = PDF_CODE_BACKGROUND[layout.codeTheme];
  const top = PDF_MARGIN;
  const bottom = layout.bottomLimit;
  rows.forEach((row, index) => {
    showPage(layout, row.page);
    const bandTop = Math.min(bottom, Math.max(top, row.baseline - FIRST_BASELINE_OFFSET));
    const bandBottom = Math.min(bottom, Math.max(top, row.baseline + lineHeight));
    const band = `${bandTop.toFixed(2)}..${bandBottom.toFixed(2)}`;
    if (bandBottom >= bottom - PDF_BOTTOM_TOLERANCE) {
      console.warn(
        `[PDF] Skip near-bottom bg: page ${row.page}, row ${index}, baseline ${row.baseline.toFixed(2)}, band ${band}`,
      );
      return;
    }
    if (bandBottom - bandTop > MIN_BAND_HEIGHT && bandTop >= top && bandBottom <= bottom) {
      doc.setFillColor(red, green, blue);
      doc.rect(PDF_MARGIN, bandTop, layout.width - 2 * PDF_MARGIN, bandBottom - bandTop, 'F');
    } else {
      console.warn(
        `[PDF] Skip line bg: page ${row.page}, row ${index}, baseline ${row.baseline.toFixed(2)}, band ${band}`,
      );
    }
  });
}

function drawText(layout: PdfLayout, rows: PdfCodeRow[]): void {
  const { doc } = layout;
  let page = -1;
  for (const row of rows) {
    if (row.page !== page) {
      doc.setPage(row.page);
      page = row.page;
    }
    let x = PDF_MARGIN + PDF_CODE_INSET;
    for (const token of row.tokens) {
      layout.setTextColor(token.color);
      doc.text(token.text, x, row.baseline);
      x += doc.getTextWidth(token.text);
    }
  }
}

/**
 * Prints a fragment's code at the running position: coloured Courier rows on a tinted band, wrapped
 * at the text width and continued on new pages; leaves the position below the block.
 */
export function drawPdfCodeBlock(
  layout: PdfLayout,
  code: string,
  language: string | null | undefined,
  size: number,
): void {
  const lineHeight = pdfLineHeight(size);
  layout.setFont('courier', 'normal', size);
  const theme = layout.codeTheme;
  const lines = codeLines(
    code,
    normalizePdfLanguage(language),
    pdfTokenColors(theme),
    PDF_CODE_TEXT_COLOR[theme],
  );
  if (lines.length > 0) {
    const rows = layoutRows(layout, lines, lineHeight);
    drawBands(layout, rows, lineHeight);
    drawText(layout, rows);
    const last = rows[rows.length - 1]!;
    layout.doc.setPage(last.page);
    layout.y = last.baseline + lineHeight + FIRST_BASELINE_OFFSET;
  }
  layout.doc.setFont('helvetica', 'normal');
  layout.setTextColor(PDF_COLORS.body);
}
