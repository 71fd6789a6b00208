import '@/kit/testSupport/jsdomShims';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';
import { ExportPdfDialog } from '../ExportPdfDialog';
import { exportSnippetPdf, loadPdfWriter } from './exportSnippetPdf';
import { PdfExportForm } from './PdfExportForm';
import { DEFAULT_PDF_EXPORT_OPTIONS } from './pdfExportOptions';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.mock('./exportSnippetPdf', () => ({
  exportSnippetPdf: vi.fn(() => Promise.resolve()),
  loadPdfWriter: vi.fn(() => Promise.resolve()),
}));
vi.mock('@/data/useFolders', () => ({
  useFolders: () => ({ folders: [{ id: 'folder-1', name: 'Utilities' }] }),
}));

function fragment(id: string, orderIndex: number, title: string | null, language = 'python') {
  return buildFragment({ id, snippetId: 's1', title, content: 'print(1)', language, orderIndex });
}

const snippet = buildSnippet({
  id: 's1',
  title: 'Snippet',
  // Stored out of position order on purpose: the form lists by position.
  fragments: [fragment('f2', 1, 'Second'), fragment('f1', 0, 'First'), fragment('f4', 3, null)],
  folderId: 'folder-1',
});

beforeEach(() => vi.clearAllMocks());

describe('PdfExportForm', () => {
  it('lists fragments by position, untitled ones by their position + 1, with the language', () => {
    render(<PdfExportForm snippet={snippet} onExportComplete={() => {}} />);
    const labels = screen.getAllByRole('checkbox').map((box) => box.closest('div')!.textContent);
    expect(labels).toEqual(['First(python)', 'Second(python)', 'Fragment 3(python)']);
  });

  it('loads the document code as it opens, exports the chosen options with the folder name and closes at once', async () => {
    const user = userEvent.setup();
    const onExportComplete = vi.fn();
    render(<PdfExportForm snippet={snippet} onExportComplete={onExportComplete} />);
    expect(loadPdfWriter).toHaveBeenCalledOnce();
    await user.click(screen.getByRole('switch', { name: 'Hide Watermark' }));
    await user.click(screen.getByRole('switch', { name: 'Include Timestamps' }));
    await user.click(screen.getByRole('checkbox', { name: /First/ }));
    await user.click(screen.getByRole('checkbox', { name: /First/ }));
    await user.click(screen.getByRole('button', { name: 'Export PDF' }));
    expect(exportSnippetPdf).toHaveBeenCalledWith(
      snippet,
      {
        ...DEFAULT_PDF_EXPORT_OPTIONS,
        showWatermark: false,
        includeTimestamps: true,
        selectedFragmentIds: ['f2', 'f4', 'f1'],
      },
      'Utilities',
    );
    expect(onExportComplete).toHaveBeenCalledOnce();
  });

  it('passes no folder name when the folder line is switched off', async () => {
    const user = userEvent.setup();
    render(<PdfExportForm snippet={snippet} onExportComplete={() => {}} />);
    await user.click(screen.getByRole('switch', { name: 'Include Folder' }));
    await user.click(screen.getByRole('button', { name: 'Export PDF' }));
    expect(vi.mocked(exportSnippetPdf).mock.calls[0]?.[2]).toBeNull();
  });

  it('disables the export while no fragment is chosen, and Select All chooses them again', async () => {
    const user = userEvent.setup();
    render(<PdfExportForm snippet={snippet} onExportComplete={() => {}} />);
    await user.click(screen.getByRole('button', { name: 'Deselect All' }));
    expect(screen.getByRole('button', { name: 'Export PDF' })).toBeDisabled();
    expect(
      screen.getAllByRole('checkbox').every((box) => box.getAttribute('aria-checked') === 'false'),
    ).toBe(true);
    await user.click(screen.getByRole('button', { name: 'Select All' }));
    expect(screen.getByRole('button', { name: 'Export PDF' })).toBeEnabled();
    expect(notify.error).not.toHaveBeenCalled();
  });

  it('shows the font size on the formatting tab', async () => {
    const user = userEvent.setup();
    render(<PdfExportForm snippet={snippet} onExportComplete={() => {}} />);
    await user.click(screen.getByRole('tab', { name: 'Formatting' }));
    expect(screen.getByText('Font Size: 10pt')).toBeInTheDocument();
    screen.getByRole('slider').focus();
    await user.keyboard('{ArrowRight}{ArrowRight}');
    expect(screen.getByText('Font Size: 12pt')).toBeInTheDocument();
  });
});

describe('ExportPdfDialog', () => {
  it('renders nothing for a snippet without fragments', () => {
    const { container } = render(
      <ExportPdfDialog open onOpenChange={() => {}} snippet={{ ...snippet, fragments: [] }} />,
    );
    expect(container).toBeEmptyDOMElement();
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it('opens with its title and description', () => {
    render(<ExportPdfDialog open onOpenChange={() => {}} snippet={snippet} />);
    expect(screen.getByRole('dialog', { name: 'Export Snippet as PDF' })).toHaveTextContent(
      'Customize your PDF export options and select which fragments to include.',
    );
  });
});
