import type { Snippet } from '@/data/snippetTypes';
import { notify } from '@/kit/notify';
import { pdfFileName } from '../save/exportFileNames';
import type { PdfExportOptions } from './pdfExportOptions';
import { savePdf } from './savePdf';

class PdfExportCancelled extends Error {
  constructor() {
    super('The save dialog was cancelled');
  }
}

type PdfWriter = [typeof import('./generateSnippetPdf'), typeof import('./pdfFontCoverage')];

let pdfWriter: Promise<PdfWriter> | null = null;

/**
 * The document code, loaded on first use so the highlighter's grammars stay out of the start-up
 * bundle. The export form asks for it as it opens, so the click does not wait for the load; a
 * failed load is tried again next time.
 */
export function loadPdfWriter(): Promise<PdfWriter> {
  pdfWriter ??= Promise.all([import('./generateSnippetPdf'), import('./pdfFontCoverage')]).catch(
    (error: unknown) => {
      pdfWriter = null;
      throw error;
    },
  );
  return pdfWriter;
}

/** Generates, saves and reports one PDF export under a promise notice. */
export function exportSnippetPdf(
  snippet: Snippet,
  options: PdfExportOptions,
  folderName: string | null,
): Promise<void> {
  const run = (async () => {
    const [{ generateSnippetPdf }, { hasTextOutsidePdfFonts }] = await loadPdfWriter();
    const bytes = generateSnippetPdf(snippet, options, folderName);
    if (bytes.length === 0) throw new Error('The PDF writer produced an empty document');
    const saved = await savePdf(bytes, pdfFileName(snippet.title));
    if (!saved) throw new PdfExportCancelled();
    if (hasTextOutsidePdfFonts(snippet, options, folderName)) {
      notify.warning('Some characters are not in the PDF fonts', {
        description:
          'Emoji, Chinese, Japanese, Korean and right-to-left letters print as other signs.',
      });
    }
  })();
  notify.promise(run, {
    loading: 'Generating PDF...',
    success: 'PDF exported successfully!',
    error: (error) =>
      error instanceof PdfExportCancelled ? 'PDF export cancelled' : 'Failed to export PDF',
  });
  return run.catch((error: unknown) => {
    console.error('PDF export error:', error);
  });
}
