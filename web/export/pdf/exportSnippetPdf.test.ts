import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { exportSnippetPdf } from './exportSnippetPdf';
import { DEFAULT_PDF_EXPORT_OPTIONS } from './pdfExportOptions';
import { savePdf } from './savePdf';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.mock('./savePdf', () => ({ savePdf: vi.fn() }));

const snippet = buildSnippet({
  id: 's1',
  title: 'Hello World: Part Two!',
  fragments: [
    buildFragment({
      id: 'f1',
      snippetId: 's1',
      title: 'Main',
      content: 'x = 1',
      language: 'python',
    }),
  ],
});
const options = { ...DEFAULT_PDF_EXPORT_OPTIONS, selectedFragmentIds: ['f1'] };

async function outcome(run: () => Promise<void>) {
  await run();
  const texts = vi.mocked(notify.promise).mock.calls[0]![1];
  const promise = vi.mocked(notify.promise).mock.calls[0]![0];
  const settled = await promise.then(
    () => ({ ok: true as const, error: undefined }),
    (error: unknown) => ({ ok: false as const, error }),
  );
  return {
    loading: texts.loading,
    text: settled.ok
      ? texts.success
      : typeof texts.error === 'function'
        ? texts.error(settled.error)
        : texts.error,
  };
}

let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  vi.clearAllMocks();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => consoleError.mockRestore());

describe('exportSnippetPdf', () => {
  it('saves the document under the title-derived file name and reports success', async () => {
    vi.mocked(savePdf).mockResolvedValue(true);
    const result = await outcome(() => exportSnippetPdf(snippet, options, null));
    expect(result).toEqual({ loading: 'Generating PDF...', text: 'PDF exported successfully!' });
    const [bytes, fileName] = vi.mocked(savePdf).mock.calls[0]!;
    expect(fileName).toBe('hello-world--part-two-.pdf');
    expect(new TextDecoder().decode(bytes.slice(0, 5))).toBe('%PDF-');
    expect(notify.warning).not.toHaveBeenCalled();
  });

  it.each([
    [
      'a cancelled save dialog',
      () => vi.mocked(savePdf).mockResolvedValue(false),
      'PDF export cancelled',
    ],
    [
      'a failed write',
      () => vi.mocked(savePdf).mockRejectedValue(new Error('disk full')),
      'Failed to export PDF',
    ],
  ])('reports %s and logs it', async (_, arrange, expected) => {
    arrange();
    const result = await outcome(() => exportSnippetPdf(snippet, options, null));
    expect(result.text).toBe(expected);
    expect(consoleError).toHaveBeenCalledWith('PDF export error:', expect.any(Error));
  });

  it('warns after saving when text falls outside the PDF fonts', async () => {
    vi.mocked(savePdf).mockResolvedValue(true);
    const emoji = { ...snippet, title: 'Party 🎉' };
    const result = await outcome(() => exportSnippetPdf(emoji, options, null));
    expect(result.text).toBe('PDF exported successfully!');
    expect(notify.warning).toHaveBeenCalledWith(
      'Some characters are not in the PDF fonts',
      expect.anything(),
    );
  });
});
