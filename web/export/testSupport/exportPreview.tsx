// The picture editor and the PDF export on a page of their own, under the real style sheet, for
// browser checks, screenshots and the benchmark. Query: ?lines=N sets the fragment's length,
// ?theme=dark the theme setting, ?closed=1 leaves the picture dialog closed.
import '@/index.css';
import { createStore, Provider } from 'jotai';
import { StrictMode, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { Button } from '@/kit/Button';
import { NotificationToaster } from '@/kit/NotificationToaster';
import { themeAtom } from '@/shell/theme/themeAtom';
import { ThemeRoot } from '@/shell/theme/ThemeRoot';
import { CodeScreenshotDialog } from '../CodeScreenshotDialog';
import { exportSnippetPdf, loadPdfWriter } from '../pdf/exportSnippetPdf';
import { DEFAULT_PDF_EXPORT_OPTIONS } from '../pdf/pdfExportOptions';

const query = new URLSearchParams(window.location.search);
const lines = Number(query.get('lines') ?? '12');

function sampleCode(count: number): string {
  const body = [
    'export function quickSort(items: number[]): number[] {',
    '  if (items.length <= 1) return items;',
    '  const [pivot, ...rest] = items; // first item',
    '  return [...quickSort(rest.filter((x) => x < pivot)), pivot, ...quickSort(rest.filter((x) => x >= pivot))];',
    '}',
    '',
  ];
  return Array.from({ length: count }, (_, i) => body[i % body.length]).join('\n');
}

function fragment(id: string, orderIndex: number, title: string | null, content: string): Fragment {
  return {
    id,
    snippetId: 'preview',
    title,
    content,
    language: 'typescript',
    orderIndex,
    createdAt: '2025-01-31T09:05:07.123Z',
    updatedAt: '2025-01-31T09:05:07.123Z',
  };
}

const snippet: Snippet = {
  id: 'preview',
  title: 'Sorting helpers',
  description: 'Quick sort and friends.',
  fragments: [
    fragment('f1', 0, 'Quick sort', sampleCode(lines)),
    fragment('f2', 1, null, 'print("hello")'),
  ],
  tags: [{ id: 't1', name: 'sorting', color: null }],
  folderId: null,
  isFavorite: false,
  isShared: false,
  status: 'active',
  context: null,
  createdAt: '2025-01-31T09:05:07.123Z',
  updatedAt: '2025-01-31T09:05:07.123Z',
};

function Preview() {
  const [open, setOpen] = useState(query.get('closed') !== '1');
  // As the export form does when it opens.
  useEffect(() => {
    loadPdfWriter().catch(() => {});
  }, []);
  return (
    <div className="p-4">
      <Button onClick={() => setOpen(true)}>Open picture</Button>
      <Button
        onClick={() =>
          void exportSnippetPdf(
            snippet,
            { ...DEFAULT_PDF_EXPORT_OPTIONS, selectedFragmentIds: ['f1', 'f2'] },
            null,
          )
        }
      >
        Export PDF
      </Button>
      <CodeScreenshotDialog
        open={open}
        onOpenChange={setOpen}
        fragment={snippet.fragments[0]}
        snippet={snippet}
      />
      <NotificationToaster />
    </div>
  );
}

const store = createStore();
store.set(themeAtom, query.get('theme') === 'dark' ? 'dark' : 'light');

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Provider store={store}>
      <ThemeRoot>
        <Preview />
      </ThemeRoot>
    </Provider>
  </StrictMode>,
);
