import type { Snippet } from '@/data/snippetTypes';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/kit/Dialog';
import { PdfExportForm } from './pdf/PdfExportForm';

interface ExportPdfDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  snippet: Snippet | null | undefined;
}

export function ExportPdfDialog({ open, onOpenChange, snippet }: ExportPdfDialogProps) {
  if (!snippet || snippet.fragments.length === 0) return null;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[95vh] overflow-y-auto sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>Export Snippet as PDF</DialogTitle>
          <DialogDescription>
            Customize your PDF export options and select which fragments to include.
          </DialogDescription>
        </DialogHeader>
        {/* Radix unmounts the closed content, so each opening starts from the defaults. */}
        <PdfExportForm snippet={snippet} onExportComplete={() => onOpenChange(false)} />
      </DialogContent>
    </Dialog>
  );
}
