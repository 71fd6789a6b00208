import { FileDown } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { Snippet } from '@/data/snippetTypes';
import { useFolders } from '@/data/useFolders';
import { Button } from '@/kit/Button';
import { notify } from '@/kit/notify';
import { Separator } from '@/kit/Separator';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/kit/Tabs';
import { exportSnippetPdf, loadPdfWriter } from './exportSnippetPdf';
import { PdfFormattingOptions } from './PdfFormattingOptions';
import { PdfFragmentChecklist } from './PdfFragmentChecklist';
import { PdfOptionSwitch } from './PdfOptionSwitch';
import { DEFAULT_PDF_EXPORT_OPTIONS, type PdfExportOptions } from './pdfExportOptions';

interface PdfExportFormProps {
  snippet: Snippet;
  onExportComplete: () => void;
}

type IncludeOption =
  | 'includeTitle'
  | 'includeDescription'
  | 'includeContext'
  | 'includeTags'
  | 'includeFolder'
  | 'includeTimestamps';

const INCLUDE_SWITCHES: { key: IncludeOption; label: string }[] = [
  { key: 'includeTitle', label: 'Include Title' },
  { key: 'includeDescription', label: 'Include Description' },
  { key: 'includeContext', label: 'Include Context' },
  { key: 'includeTags', label: 'Include Tags' },
  { key: 'includeFolder', label: 'Include Folder' },
  { key: 'includeTimestamps', label: 'Include Timestamps' },
];

export function PdfExportForm({ snippet, onExportComplete }: PdfExportFormProps) {
  const { folders } = useFolders();
  const [options, setOptions] = useState<PdfExportOptions>(() => ({
    ...DEFAULT_PDF_EXPORT_OPTIONS,
    selectedFragmentIds: snippet.fragments.map((fragment) => fragment.id),
  }));
  const [isExporting, setIsExporting] = useState(false);
  // A failed load shows when the export itself tries again.
  useEffect(() => {
    loadPdfWriter().catch(() => {});
  }, []);
  const change = (changes: Partial<PdfExportOptions>) =>
    setOptions((current) => ({ ...current, ...changes }));
  const nothingChosen = options.selectedFragmentIds.length === 0;

  const handleExport = () => {
    if (nothingChosen) {
      notify.error('Please select at least one fragment to export');
      return;
    }
    setIsExporting(true);
    const folderName =
      options.includeFolder && snippet.folderId
        ? (folders.find((folder) => folder.id === snippet.folderId)?.name ?? null)
        : null;
    void exportSnippetPdf(snippet, options, folderName);
    onExportComplete();
    setIsExporting(false);
  };

  return (
    <div className="space-y-4">
      <Tabs defaultValue="content">
        <TabsList className="grid w-full grid-cols-2">
          <TabsTrigger value="content">Content</TabsTrigger>
          <TabsTrigger value="formatting">Formatting</TabsTrigger>
        </TabsList>
        <TabsContent value="content" className="space-y-4 pt-2">
          <div className="grid gap-3 sm:grid-cols-2 sm:gap-x-8">
            {INCLUDE_SWITCHES.map(({ key, label }) => (
              <PdfOptionSwitch
                key={key}
                label={label}
                checked={options[key]}
                onCheckedChange={(checked) => change({ [key]: checked })}
              />
            ))}
            <PdfOptionSwitch
              label="Hide Watermark"
              checked={!options.showWatermark}
              onCheckedChange={(hidden) => change({ showWatermark: !hidden })}
            />
          </div>
          <Separator />
          <PdfFragmentChecklist
            fragments={snippet.fragments}
            selectedIds={options.selectedFragmentIds}
            onChange={(selectedFragmentIds) => change({ selectedFragmentIds })}
          />
        </TabsContent>
        <TabsContent value="formatting" className="pt-2">
          <PdfFormattingOptions options={options} onChange={change} />
        </TabsContent>
      </Tabs>
      <div className="flex justify-end">
        <Button onClick={handleExport} disabled={isExporting || nothingChosen}>
          <FileDown />
          {isExporting ? 'Exporting...' : 'Export PDF'}
        </Button>
      </div>
    </div>
  );
}
