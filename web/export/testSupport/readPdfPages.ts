import type { jsPDF } from 'jspdf';

// Reads back what an uncompressed jsPDF document drew, in millimetres from the top-left corner,
// so layout tests can check positions, fonts and colours of the real output.

const POINTS_PER_MM = 72 / 25.4;

export type Rgb255 = [number, number, number];

export interface DrawnText {
  text: string;
  font: string;
  size: number;
  color: Rgb255;
  x: number;
  y: number;
}

export interface DrawnRect {
  x: number;
  top: number;
  width: number;
  bottom: number;
  color: Rgb255;
}

export interface DrawnPage {
  texts: DrawnText[];
  rects: DrawnRect[];
  lines: { x1: number; y1: number; x2: number; y2: number }[];
}

function unescapePdfString(text: string): string {
  return text.replace(/\\([()\\])/g, '$1');
}

function colorOf(values: string[]): Rgb255 {
  const channels = values.map((value) => Math.round(Number.parseFloat(value) * 255));
  return (channels.length === 1 ? [channels[0], channels[0], channels[0]] : channels) as Rgb255;
}

export function readPdfPages(doc: jsPDF): DrawnPage[] {
  const fontNames = new Map<string, string>();
  const current = doc.getFont();
  for (const [family, styles] of Object.entries(doc.getFontList())) {
    for (const style of styles) {
      doc.setFont(family, style);
      const font = doc.getFont();
      fontNames.set(String(font.id), `${font.fontName}-${font.fontStyle}`.toLowerCase());
    }
  }
  doc.setFont(current.fontName, current.fontStyle);
  const pageHeight = doc.internal.pageSize.getHeight();
  const toMm = (points: string) => Number.parseFloat(points) / POINTS_PER_MM;
  const output = doc.output();
  const streams = [...output.matchAll(/stream\n([\s\S]*?)\nendstream/g)].map((m) => m[1] ?? '');
  return streams.map((stream) => {
    const page: DrawnPage = { texts: [], rects: [], lines: [] };
    let font = '';
    let size = 0;
    let color: Rgb255 = [0, 0, 0];
    let x = 0;
    let y = 0;
    let moveTo: [number, number] = [0, 0];
    for (const line of stream.split('\n')) {
      let match: RegExpMatchArray | null;
      if ((match = line.match(/^\/(F\d+) ([\d.]+) Tf$/))) {
        font = fontNames.get(match[1] ?? '') ?? '';
        size = Number.parseFloat(match[2] ?? '0');
      } else if ((match = line.match(/^([\d.]+) g$/))) {
        color = colorOf([match[1] ?? '0']);
      } else if ((match = line.match(/^([\d.]+) ([\d.]+) ([\d.]+) rg$/))) {
        color = colorOf(match.slice(1, 4));
      } else if ((match = line.match(/^([-\d.]+) ([-\d.]+) Td$/))) {
        x = toMm(match[1] ?? '0');
        y = pageHeight - toMm(match[2] ?? '0');
      } else if ((match = line.match(/^\((.*)\) Tj$/))) {
        page.texts.push({ text: unescapePdfString(match[1] ?? ''), font, size, color, x, y });
      } else if ((match = line.match(/^([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) re$/))) {
        const top = pageHeight - toMm(match[2] ?? '0');
        page.rects.push({
          x: toMm(match[1] ?? '0'),
          top,
          width: toMm(match[3] ?? '0'),
          bottom: top - toMm(match[4] ?? '0'),
          color,
        });
      } else if ((match = line.match(/^([-\d.]+) ([-\d.]+) m$/))) {
        moveTo = [toMm(match[1] ?? '0'), pageHeight - toMm(match[2] ?? '0')];
      } else if ((match = line.match(/^([-\d.]+) ([-\d.]+) l$/))) {
        page.lines.push({
          x1: moveTo[0],
          y1: moveTo[1],
          x2: toMm(match[1] ?? '0'),
          y2: pageHeight - toMm(match[2] ?? '0'),
        });
      }
    }
    return page;
  });
}
