import { Download } from 'lucide-react';
import { Button } from '@/kit/Button';
import { useExportSnippets } from './useExportSnippets';

export function ExportCard() {
  const { exportSnippets, isLoading } = useExportSnippets();
  return (
    <section className="space-y-3 rounded-lg border p-4">
      <div>
        <h3 className="text-lg font-medium">Export Data</h3>
        <p className="text-sm text-muted-foreground">
          Export all your snippets (except those in the trash) to a JSON file.
        </p>
      </div>
      <Button variant="secondary" disabled={isLoading} onClick={() => void exportSnippets()}>
        <Download className="mr-2 h-4 w-4" aria-hidden />
        Export Snippets as JSON
      </Button>
    </section>
  );
}
