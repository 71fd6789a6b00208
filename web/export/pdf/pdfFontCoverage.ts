import type { PdfSnippet } from './generateSnippetPdf';
import { pdfFragments } from './generateSnippetPdf';
import type { PdfExportOptions } from './pdfExportOptions';

// The standard PDF fonts carry the Windows-1252 set: Latin-1 plus these punctuation marks.
const WINDOWS_1252_EXTRAS = '€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ';

function inStandardFonts(char: string): boolean {
  const code = char.codePointAt(0) ?? 0;
  if (code === 0x09 || code === 0x0a || code === 0x0d) return true;
  if ((code >= 0x20 && code <= 0x7e) || (code >= 0xa0 && code <= 0xff)) return true;
  return WINDOWS_1252_EXTRAS.includes(char);
}

/** Whether some printed text has characters that Helvetica and Courier cannot show. */
export function hasTextOutsidePdfFonts(
  snippet: PdfSnippet,
  options: PdfExportOptions,
  folderName?: string | null,
): boolean {
  const texts: (string | null | undefined)[] = [];
  if (options.includeTitle) texts.push(snippet.title);
  if (options.includeDescription) texts.push(snippet.description);
  if (options.includeContext) texts.push(snippet.context);
  if (options.includeTags) texts.push(...snippet.tags.map((tag) => tag.name));
  if (options.includeFolder) texts.push(folderName);
  for (const fragment of pdfFragments(snippet, options.selectedFragmentIds)) {
    texts.push(fragment.title, fragment.language, fragment.content);
  }
  return texts.some((text) => {
    if (!text) return false;
    for (const char of text) if (!inStandardFonts(char)) return true;
    return false;
  });
}
