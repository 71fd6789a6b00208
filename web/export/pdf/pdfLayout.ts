import type { jsPDF } from 'jspdf';
import {
  PDF_COLORS,
  PDF_MARGIN,
  pdfLineHeight,
  type PdfCodeTheme,
  type Rgb,
} from './pdfExportOptions';

export type PdfFontStyle = 'normal' | 'bold';

/** The document being drawn and its running position: y is the baseline of the next line, in mm. */
export class PdfLayout {
  y = PDF_MARGIN;
  readonly width: number;
  readonly height: number;

  constructor(
    readonly doc: jsPDF,
    readonly codeTheme: PdfCodeTheme,
  ) {
    this.width = doc.internal.pageSize.getWidth();
    this.height = doc.internal.pageSize.getHeight();
  }

  get textWidth(): number {
    return this.width - 2 * PDF_MARGIN;
  }

  get bottomLimit(): number {
    return this.height - PDF_MARGIN;
  }

  /** Starts a new page when `height` more millimetres would cross the bottom margin. */
  room(height: number): void {
    if (this.y + height > this.bottomLimit) {
      this.doc.addPage();
      this.y = PDF_MARGIN;
    }
  }

  setFont(family: 'helvetica' | 'courier', style: PdfFontStyle, size: number): void {
    this.doc.setFont(family, style);
    this.doc.setFontSize(size);
  }

  setTextColor(color: Rgb): void {
    this.doc.setTextColor(color[0], color[1], color[2]);
  }

  /** Wrapped text at the left margin, one line height per line, breaking pages as it goes. */
  paragraph(text: string, size: number, style: PdfFontStyle, color: Rgb = PDF_COLORS.body): void {
    this.setFont('helvetica', style, size);
    this.setTextColor(color);
    const lineHeight = pdfLineHeight(size);
    const lines = this.doc.splitTextToSize(text, this.textWidth) as string[];
    for (const line of lines.length > 0 ? lines : ['']) {
      this.room(lineHeight);
      this.doc.text(line, PDF_MARGIN, this.y);
      this.y += lineHeight;
    }
  }
}
