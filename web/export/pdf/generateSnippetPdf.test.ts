import { describe, expect, it, vi } from 'vitest';
import type { Fragment } from '@/data/snippetTypes';
import { siteConfig } from '@/store/buildSettings';
import { drawSnippetPdf, generateSnippetPdf, type PdfSnippet } from './generateSnippetPdf';
import { DEFAULT_PDF_EXPORT_OPTIONS, type PdfExportOptions } from './pdfExportOptions';
import { readPdfPages, type DrawnText } from '../testSupport/readPdfPages';

function fragment(id: string, order: number, changes: Partial<Fragment> = {}): Fragment {
  return {
    id,
    snippetId: 's1',
    title: `Fragment title ${id}`,
    content: `const ${id} = ${order};`,
    language: 'javascript',
    orderIndex: order,
    createdAt: null,
    updatedAt: null,
    ...changes,
  };
}

const baseSnippet: PdfSnippet = {
  title: 'Sorting helpers',
  description: 'Small helpers for sorting lists.',
  context: 'Used by the list view.',
  tags: [
    { id: 't1', name: 'sort', color: null },
    { id: 't2', name: 'arrays', color: null },
  ],
  fragments: [fragment('a', 0), fragment('b', 1)],
  createdAt: '2025-01-31T09:05:07.123Z',
  updatedAt: '2025-02-02T10:00:00.000Z',
};

function draw(
  changes: Partial<PdfExportOptions> = {},
  snippet: PdfSnippet = baseSnippet,
  folder: string | null = 'Utilities',
) {
  const options = {
    ...DEFAULT_PDF_EXPORT_OPTIONS,
    selectedFragmentIds: snippet.fragments.map((f) => f.id),
    ...changes,
  };
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  try {
    const doc = drawSnippetPdf(snippet, options, folder, false);
    return { doc, pages: readPdfPages(doc), warnings: warn.mock.calls.map((call) => call[0]) };
  } finally {
    warn.mockRestore();
  }
}

function find(texts: DrawnText[], text: string): DrawnText {
  const found = texts.find((entry) => entry.text === text);
  if (!found)
    throw new Error(`"${text}" not drawn; drawn: ${texts.map((t) => t.text).join(' | ')}`);
  return found;
}

const HEADING_BLUE = [0, 102, 204];

describe('generateSnippetPdf', () => {
  it('lays out the default export of a full snippet on one A4 page', () => {
    const { pages } = draw();
    expect(pages).toHaveLength(1);
    const texts = pages[0]!.texts;
    const title = find(texts, 'Sorting helpers');
    expect(title).toMatchObject({ font: 'helvetica-bold', size: 16, color: [0, 0, 0] });
    expect(title.x).toBeCloseTo(20, 3);
    expect(title.y).toBeCloseTo(20, 3);
    // Title line height 8.4 mm, then 5 mm.
    expect(find(texts, 'Small helpers for sorting lists.').y).toBeCloseTo(33.4, 3);
    const folder = find(texts, 'Folder: Utilities');
    expect(folder).toMatchObject({ font: 'helvetica-normal', size: 9, color: [100, 100, 100] });
    expect(folder.y).toBeCloseTo(33.4 + 5.25 + 3, 3);
    expect(find(texts, 'Tags: sort, arrays').y).toBeCloseTo(folder.y + 5, 3);
    expect(texts.some((t) => t.text.startsWith('Created:'))).toBe(false);
    expect(texts.some((t) => t.text === 'Context:')).toBe(false);

    const separatorY = folder.y + 10 + 3;
    expect(pages[0]!.lines).toEqual([
      {
        x1: expect.closeTo(20, 3),
        y1: expect.closeTo(separatorY, 3),
        x2: expect.closeTo(190, 2),
        y2: expect.closeTo(separatorY, 3),
      },
    ]);
    const first = find(texts, 'Fragment title a');
    expect(first).toMatchObject({ font: 'helvetica-bold', size: 12, color: HEADING_BLUE });
    expect(first.y).toBeCloseTo(separatorY + 8, 3);
    const language = texts.filter((t) => t.text === 'Language: javascript');
    expect(language).toHaveLength(2);
    expect(language[0]).toMatchObject({ font: 'helvetica-bold', size: 8, color: [100, 100, 100] });
    expect(language[0]!.y).toBeCloseTo(first.y + 6.3 + 2, 3);
    expect(texts.map((t) => t.text).join('')).toContain('const a = 0;');
    expect(find(texts, 'Fragment title b').y).toBeGreaterThan(language[0]!.y);

    const pageNumber = find(texts, 'Page 1 of 1');
    expect(pageNumber).toMatchObject({ font: 'helvetica-normal', size: 8, color: [128, 128, 128] });
    expect(pageNumber.y).toBeCloseTo(297 - 15, 3);
    const madeWith = find(texts, 'Created with ');
    const name = find(texts, siteConfig.siteName);
    expect(madeWith.y).toBeCloseTo(297 - 7, 3);
    expect(name.color).toEqual(HEADING_BLUE);
    expect(name.x).toBeGreaterThan(madeWith.x);
  });

  it('links the made-with name to the product web site', () => {
    const { doc } = draw();
    expect(doc.output()).toContain(`/URI (${siteConfig.siteOrigin})`);
  });

  it('prints the optional blocks when they are switched on', () => {
    const { pages } = draw({ includeTimestamps: true, includeContext: true });
    const texts = pages[0]!.texts;
    const created = new Date(baseSnippet.createdAt!).toLocaleDateString();
    const tags = find(texts, 'Tags: sort, arrays');
    expect(find(texts, `Created: ${created}`).y).toBeCloseTo(tags.y + 5, 3);
    const context = find(texts, 'Context:');
    expect(context).toMatchObject({ font: 'helvetica-bold', size: 12 });
    expect(find(texts, 'Used by the list view.').y).toBeCloseTo(context.y + 6.3 + 2, 3);
  });

  it('starts the first fragment at the top margin when every include switch is off', () => {
    const { pages } = draw({
      includeTitle: false,
      includeDescription: false,
      includeTags: false,
      includeFolder: false,
    });
    expect(pages[0]!.lines).toEqual([]);
    expect(find(pages[0]!.texts, 'Fragment title a').y).toBeCloseTo(20, 3);
  });

  it('draws the separator for a switched-on but empty description', () => {
    const { pages } = draw(
      { includeTitle: false, includeTags: false, includeFolder: false },
      { ...baseSnippet, description: '' },
    );
    expect(pages[0]!.lines).toHaveLength(1);
    expect(pages[0]!.lines[0]!.y1).toBeCloseTo(20, 3);
    expect(find(pages[0]!.texts, 'Fragment title a').y).toBeCloseTo(28, 3);
  });

  it('numbers untitled fragments by their place among the chosen ones, in position order', () => {
    const snippet: PdfSnippet = {
      ...baseSnippet,
      fragments: [
        fragment('d', 3, { title: null }),
        fragment('a', 0),
        fragment('b', 1),
        fragment('c', 2, { title: '', content: '', language: '' }),
      ],
    };
    const { pages } = draw({ selectedFragmentIds: ['d', 'a'] }, snippet);
    const headings = pages[0]!.texts.filter(
      (t) => t.color.join() === HEADING_BLUE.join() && t.font === 'helvetica-bold',
    );
    expect(headings.map((t) => t.text)).toEqual(['Fragment title a', 'Fragment 2']);

    const emptyOnly = draw({ selectedFragmentIds: ['c'] }, snippet).pages[0]!;
    expect(emptyOnly.texts.some((t) => t.text === 'Fragment 1')).toBe(true);
    expect(emptyOnly.texts.some((t) => t.text.startsWith('Language:'))).toBe(false);
    expect(emptyOnly.rects).toEqual([]);
  });

  it('moves the page numbers down and drops the made-with line without the watermark', () => {
    const { pages } = draw({ showWatermark: false });
    expect(find(pages[0]!.texts, 'Page 1 of 1').y).toBeCloseTo(297 - 10, 3);
    expect(pages[0]!.texts.some((t) => t.text.startsWith('Created with'))).toBe(false);
  });

  it('uses landscape pages 297 mm wide whose text wraps to 257 mm', () => {
    const long = Array.from({ length: 80 }, (_, i) => `word${i}`).join(' ');
    const { doc, pages } = draw(
      { orientation: 'landscape' },
      { ...baseSnippet, description: long },
    );
    expect(doc.internal.pageSize.getWidth()).toBeCloseTo(297, 1);
    expect(doc.internal.pageSize.getHeight()).toBeCloseTo(210, 1);
    const lines = pages[0]!.texts.filter((t) => t.text.startsWith('word'));
    expect(lines.length).toBeGreaterThan(1);
    doc.setFont('helvetica', 'normal');
    doc.setFontSize(10);
    for (const line of lines) expect(doc.getTextWidth(line.text)).toBeLessThanOrEqual(257);
    expect(doc.getTextWidth(lines[0]!.text)).toBeGreaterThan(230);
    const pageNumber = find(pages[0]!.texts, 'Page 1 of 1');
    doc.setFontSize(8);
    expect(pageNumber.x + doc.getTextWidth(pageNumber.text) / 2).toBeCloseTo(297 / 2, 3);
  });

  it('numbers every page of a long document as page n of the count', () => {
    const content = Array.from({ length: 400 }, (_, i) => `line ${i + 1}`).join('\n');
    const { pages } = draw({}, { ...baseSnippet, fragments: [fragment('a', 0, { content })] });
    expect(pages.length).toBeGreaterThan(5);
    pages.forEach((page, index) => {
      expect(page.texts.some((t) => t.text === `Page ${index + 1} of ${pages.length}`)).toBe(true);
    });
  });

  it('returns the document as PDF bytes', () => {
    const bytes = generateSnippetPdf(baseSnippet, {
      ...DEFAULT_PDF_EXPORT_OPTIONS,
      selectedFragmentIds: ['a'],
    });
    expect(new TextDecoder().decode(bytes.slice(0, 5))).toBe('%PDF-');
    expect(new TextDecoder().decode(bytes.slice(-6))).toContain('%%EOF');
  });

  it('keeps working on titles of symbols and text outside the fonts', () => {
    const snippet: PdfSnippet = {
      ...baseSnippet,
      title: '!!! ### ???',
      description: 'Emoji 😀, CJK 漢字, right-to-left שלום',
      fragments: [fragment('a', 0, { content: 'const s = "😀 漢字 שלום";', title: '漢字' })],
    };
    const { pages } = draw({}, snippet);
    expect(pages).toHaveLength(1);
    expect(find(pages[0]!.texts, '!!! ### ???').y).toBeCloseTo(20, 3);
  });
});
