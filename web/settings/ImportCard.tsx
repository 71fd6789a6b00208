import { ChevronDown, Upload } from 'lucide-react';
import { useId, useRef } from 'react';
import { Button } from '@/kit/Button';
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from '@/kit/Collapsible';
import { Label } from '@/kit/Label';
import { Progress } from '@/kit/Progress';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { IMPORT_EXAMPLE } from './importExample';
import type { ImportFormat } from './importRecords';
import type { useImportSnippets } from './useImportSnippets';

interface ImportCardProps {
  importer: ReturnType<typeof useImportSnippets>;
}

export function ImportCard({ importer }: ImportCardProps) {
  const { state, format, setFormat, importSnippets, cancelImport } = importer;
  const fileInput = useRef<HTMLInputElement>(null);
  const formatId = useId();
  const percent = state.total > 0 ? (state.done / state.total) * 100 : 0;

  const onFileChosen = async (input: HTMLInputElement) => {
    const imported = await importSnippets(input.files?.[0]);
    // A failed file can be chosen again at once; the input is gone when the dialog was closed.
    if (!imported && fileInput.current) fileInput.current.value = '';
  };

  return (
    <section className="space-y-4 rounded-lg border p-4">
      <div>
        <h3 className="text-lg font-medium">Import Data</h3>
        <p className="text-sm text-muted-foreground">
          Import snippets from a JSON file into your collection.
        </p>
      </div>
      <div className="space-y-2">
        <Label htmlFor={formatId}>Import Format</Label>
        <Select value={format} onValueChange={(value) => setFormat(value as ImportFormat)}>
          <SelectTrigger id={formatId} className="w-full sm:w-64">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="tavrin">Tavrin JSON</SelectItem>
            <SelectItem value="snippetslab">SnippetsLab JSON</SelectItem>
          </SelectContent>
        </Select>
      </div>
      {format === 'tavrin' ? (
        <div className="space-y-2">
          <p className="text-sm text-muted-foreground">
            You can import snippets from a Tavrin JSON export. Example structure:
          </p>
          <Collapsible>
            <CollapsibleTrigger className="group flex items-center gap-1 text-sm font-medium hover:underline">
              <ChevronDown
                className="h-4 w-4 transition-transform group-data-[state=open]:rotate-180"
                aria-hidden
              />
              View example JSON format
            </CollapsibleTrigger>
            <CollapsibleContent>
              <pre className="mt-2 max-h-64 overflow-auto rounded-md bg-muted p-3 font-mono text-xs">
                {IMPORT_EXAMPLE}
              </pre>
            </CollapsibleContent>
          </Collapsible>
        </div>
      ) : (
        <p className="text-sm text-muted-foreground">
          Export your snippets from SnippetsLab as JSON, then import them here.
        </p>
      )}
      <input
        ref={fileInput}
        type="file"
        accept="application/json"
        className="hidden"
        data-testid="import-file"
        onChange={(event) => void onFileChosen(event.currentTarget)}
      />
      <Button
        variant="secondary"
        disabled={state.running}
        onClick={() => fileInput.current?.click()}
      >
        <Upload className="mr-2 h-4 w-4" aria-hidden />
        {state.running ? 'Importing...' : 'Import Snippets from JSON'}
      </Button>
      {state.running && (
        <div className="space-y-2">
          <div className="flex justify-between text-sm">
            <span>{state.phase}</span>
            <span data-testid="import-count">
              {state.done} / {state.total}
            </span>
          </div>
          <Progress value={percent} aria-label="Import progress" />
          <Button
            variant="outline"
            className="w-full"
            disabled={state.cancelling}
            onClick={cancelImport}
          >
            {state.cancelling ? 'Cancelling...' : 'Cancel Import'}
          </Button>
        </div>
      )}
    </section>
  );
}
