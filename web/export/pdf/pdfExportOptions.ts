export type PdfOrientation = 'portrait' | 'landscape';
export type PdfCodeTheme = 'light' | 'dark';

export interface PdfExportOptions {
  includeTitle: boolean;
  includeDescription: boolean;
  includeContext: boolean;
  includeTags: boolean;
  includeFolder: boolean;
  includeTimestamps: boolean;
  showWatermark: boolean;
  /** Which fragments print; they always print in position order. */
  selectedFragmentIds: string[];
  /** Base size in points, 8 to 14. */
  fontSize: number;
  orientation: PdfOrientation;
  codeTheme: PdfCodeTheme;
}

export const DEFAULT_PDF_EXPORT_OPTIONS: PdfExportOptions = {
  includeTitle: true,
  includeDescription: true,
  includeContext: false,
  includeTags: true,
  includeFolder: true,
  includeTimestamps: false,
  showWatermark: true,
  selectedFragmentIds: [],
  fontSize: 10,
  orientation: 'portrait',
  codeTheme: 'light',
};

export const PDF_MIN_FONT_SIZE = 8;
export const PDF_MAX_FONT_SIZE = 14;

export const PDF_MARGIN = 20;
export const PDF_LINE_HEIGHT_FACTOR = 1.5;
export const PDF_POINT_TO_MM = 0.35;

/** Millimetres between baselines of text at `size` points. */
export function pdfLineHeight(size: number): number {
  return size * PDF_LINE_HEIGHT_FACTOR * PDF_POINT_TO_MM;
}

export interface PdfFontSizes {
  titleSize: number;
  headingSize: number;
  bodySize: number;
  codeSize: number;
}

export function pdfFontSizes(fontSize: number): PdfFontSizes {
  const base = Number.isFinite(fontSize)
    ? Math.min(PDF_MAX_FONT_SIZE, Math.max(PDF_MIN_FONT_SIZE, Math.round(fontSize)))
    : DEFAULT_PDF_EXPORT_OPTIONS.fontSize;
  return { titleSize: base + 6, headingSize: base + 2, bodySize: base, codeSize: base - 1 };
}

export type Rgb = readonly [number, number, number];

export const PDF_COLORS = {
  body: [0, 0, 0],
  secondary: [100, 100, 100],
  heading: [0, 102, 204],
  separator: [200, 200, 200],
  footer: [128, 128, 128],
  link: [0, 102, 204],
} as const satisfies Record<string, Rgb>;
