import { jsPDF } from 'jspdf';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { siteConfig } from '@/store/buildSettings';
import { drawPdfCodeBlock } from './drawPdfCodeBlock';
import { PDF_COLORS, PDF_MARGIN, pdfFontSizes, type PdfExportOptions } from './pdfExportOptions';
import { PdfLayout } from './pdfLayout';

/** The snippet fields the document prints. */
export type PdfSnippet = Pick<
  Snippet,
  'title' | 'description' | 'context' | 'tags' | 'fragments' | 'createdAt' | 'updatedAt'
>;

function formatDate(iso: string | null): string {
  if (!iso) return 'unknown';
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? 'unknown' : date.toLocaleDateString();
}

function detailLines(snippet: PdfSnippet, options: PdfExportOptions, folderName?: string | null) {
  const lines: string[] = [];
  if (options.includeFolder && folderName) lines.push(`Folder: ${folderName}`);
  const tagNames = snippet.tags.map((tag) => tag.name ?? '');
  if (options.includeTags && tagNames.length > 0) lines.push(`Tags: ${tagNames.join(', ')}`);
  if (options.includeTimestamps) {
    lines.push(`Created: ${formatDate(snippet.createdAt)}`);
    lines.push(`Updated: ${formatDate(snippet.updatedAt)}`);
  }
  return lines;
}

/** The chosen fragments in position order. */
export function pdfFragments(snippet: PdfSnippet, selectedIds: readonly string[]): Fragment[] {
  const chosen = new Set(selectedIds);
  return snippet.fragments
    .filter((fragment) => chosen.has(fragment.id))
    .sort((a, b) => (a.orderIndex ?? 0) - (b.orderIndex ?? 0));
}

function drawHeader(
  layout: PdfLayout,
  snippet: PdfSnippet,
  options: PdfExportOptions,
  folderName?: string | null,
) {
  const { doc } = layout;
  const sizes = pdfFontSizes(options.fontSize);
  if (options.includeTitle) {
    layout.paragraph(snippet.title ?? '', sizes.titleSize, 'bold');
    layout.y += 5;
  }
  if (options.includeDescription && snippet.description) {
    layout.paragraph(snippet.description, sizes.bodySize, 'normal');
    layout.y += 3;
  }
  const details = detailLines(snippet, options, folderName);
  if (details.length > 0) {
    layout.setFont('helvetica', 'normal', sizes.bodySize - 1);
    layout.setTextColor(PDF_COLORS.secondary);
    for (const line of details) {
      layout.room(5);
      doc.text(line, PDF_MARGIN, layout.y);
      layout.y += 5;
    }
    layout.setTextColor(PDF_COLORS.body);
    layout.y += 3;
  }
  if (options.includeContext && snippet.context) {
    layout.room(10);
    layout.paragraph('Context:', sizes.headingSize, 'bold');
    layout.y += 2;
    layout.paragraph(snippet.context, sizes.bodySize, 'normal');
    layout.y += 5;
  }
  if (
    options.includeTitle ||
    options.includeDescription ||
    details.length > 0 ||
    options.includeContext
  ) {
    layout.room(5);
    doc.setDrawColor(...PDF_COLORS.separator);
    doc.setLineWidth(0.2);
    doc.line(PDF_MARGIN, layout.y, layout.width - PDF_MARGIN, layout.y);
    layout.y += 8;
  }
}

function drawFragments(layout: PdfLayout, snippet: PdfSnippet, options: PdfExportOptions) {
  const sizes = pdfFontSizes(options.fontSize);
  pdfFragments(snippet, options.selectedFragmentIds).forEach((fragment, index) => {
    if (index > 0) layout.y += 5;
    layout.room(15);
    layout.paragraph(
      fragment.title || `Fragment ${index + 1}`,
      sizes.headingSize,
      'bold',
      PDF_COLORS.heading,
    );
    layout.y += 2;
    if (fragment.language) {
      layout.setFont('helvetica', 'bold', sizes.bodySize - 2);
      layout.setTextColor(PDF_COLORS.secondary);
      layout.doc.text(`Language: ${fragment.language}`, PDF_MARGIN, layout.y);
      layout.y += 5;
    }
    if (fragment.content) {
      drawPdfCodeBlock(layout, fragment.content, fragment.language, sizes.codeSize);
    }
    layout.y += 5;
  });
}

function drawFooters(layout: PdfLayout, showWatermark: boolean) {
  const { doc, width, height } = layout;
  const pageCount = doc.getNumberOfPages();
  const madeWith = 'Created with ';
  const name = siteConfig.siteName;
  for (let page = 1; page <= pageCount; page += 1) {
    doc.setPage(page);
    layout.setFont('helvetica', 'normal', 8);
    layout.setTextColor(PDF_COLORS.footer);
    doc.text(`Page ${page} of ${pageCount}`, width / 2, showWatermark ? height - 15 : height - 10, {
      align: 'center',
    });
    if (showWatermark) {
      const total = doc.getTextWidth(madeWith) + doc.getTextWidth(name);
      const start = (width - total) / 2;
      doc.text(madeWith, start, height - 7);
      layout.setTextColor(PDF_COLORS.link);
      doc.textWithLink(name, start + doc.getTextWidth(madeWith), height - 7, {
        url: siteConfig.siteOrigin,
      });
    }
  }
}

/** Draws the whole document; `compress` off leaves the page streams readable. */
export function drawSnippetPdf(
  snippet: PdfSnippet,
  options: PdfExportOptions,
  folderName?: string | null,
  compress = true,
): jsPDF {
  const doc = new jsPDF({
    unit: 'mm',
    format: 'a4',
    orientation: options.orientation === 'landscape' ? 'landscape' : 'portrait',
    compress,
  });
  const layout = new PdfLayout(doc, options.codeTheme === 'dark' ? 'dark' : 'light');
  layout.setFont('helvetica', 'normal', pdfFontSizes(options.fontSize).bodySize);
  drawHeader(layout, snippet, options, folderName);
  drawFragments(layout, snippet, options);
  drawFooters(layout, options.showWatermark);
  return doc;
}

/** Builds the whole A4 document in memory and returns its bytes. */
export function generateSnippetPdf(
  snippet: PdfSnippet,
  options: PdfExportOptions,
  folderName?: string | null,
): Uint8Array {
  const doc = drawSnippetPdf(snippet, options, folderName);
  return new Uint8Array(doc.output('arraybuffer'));
}
