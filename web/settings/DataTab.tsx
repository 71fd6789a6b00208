import { DeleteAccountCard } from './DeleteAccountCard';
import { ExportCard } from './ExportCard';
import { ImportCard } from './ImportCard';
import type { useImportSnippets } from './useImportSnippets';

interface DataTabProps {
  importer: ReturnType<typeof useImportSnippets>;
}

export function DataTab({ importer }: DataTabProps) {
  return (
    <div className="space-y-4">
      <ExportCard />
      <ImportCard importer={importer} />
      <DeleteAccountCard />
    </div>
  );
}
