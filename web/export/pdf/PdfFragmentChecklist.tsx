import { useId } from 'react';
import type { Fragment } from '@/data/snippetTypes';
import { Button } from '@/kit/Button';
import { Checkbox } from '@/kit/Checkbox';
import { Label } from '@/kit/Label';

interface PdfFragmentChecklistProps {
  fragments: Fragment[];
  selectedIds: string[];
  onChange: (selectedIds: string[]) => void;
}

function byPosition(fragments: Fragment[]): Fragment[] {
  return [...fragments].sort((a, b) => (a.orderIndex ?? 0) - (b.orderIndex ?? 0));
}

export function PdfFragmentChecklist({
  fragments,
  selectedIds,
  onChange,
}: PdfFragmentChecklistProps) {
  const idPrefix = useId();
  const ordered = byPosition(fragments);
  const toggle = (fragmentId: string, checked: boolean) =>
    onChange(
      checked
        ? [...selectedIds.filter((id) => id !== fragmentId), fragmentId]
        : selectedIds.filter((id) => id !== fragmentId),
    );

  return (
    <div className="space-y-3">
      <div className="flex items-center justify-between gap-2">
        <Label>Fragments to Include</Label>
        <div className="flex gap-2">
          <Button
            type="button"
            variant="outline"
            size="sm"
            onClick={() => onChange(ordered.map((fragment) => fragment.id))}
          >
            Select All
          </Button>
          <Button type="button" variant="outline" size="sm" onClick={() => onChange([])}>
            Deselect All
          </Button>
        </div>
      </div>
      <div className="max-h-[200px] space-y-2 overflow-y-auto rounded-md border p-3">
        {ordered.map((fragment, index) => {
          const checkboxId = `${idPrefix}-${fragment.id}`;
          return (
            <div key={fragment.id} className="flex items-center gap-2">
              <Checkbox
                id={checkboxId}
                checked={selectedIds.includes(fragment.id)}
                onCheckedChange={(checked) => toggle(fragment.id, checked === true)}
              />
              <Label htmlFor={checkboxId} className="font-normal">
                {fragment.title || `Fragment ${index + 1}`}
                {fragment.language && (
                  <span className="ml-1 text-muted-foreground">({fragment.language})</span>
                )}
              </Label>
            </div>
          );
        })}
      </div>
    </div>
  );
}
