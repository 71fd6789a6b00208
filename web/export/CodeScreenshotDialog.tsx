import { useState } from 'react';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '@/kit/Dialog';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { CodeScreenshotEditor } from './screenshot/CodeScreenshotEditor';

interface CodeScreenshotDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The header's picture fragment. */
  fragment: Fragment | null | undefined;
  snippet: Pick<Snippet, 'fragments'> | null | undefined;
}

function byPosition(fragments: Fragment[]): Fragment[] {
  return [...fragments].sort((a, b) => (a.orderIndex ?? 0) - (b.orderIndex ?? 0));
}

function ScreenshotDialogBody({ fragments, start }: { fragments: Fragment[]; start: Fragment }) {
  const [chosenId, setChosenId] = useState(start.id);
  const chosen = fragments.find((fragment) => fragment.id === chosenId) ?? start;
  return (
    <div className="space-y-6">
      {fragments.length > 1 && (
        <div className="space-y-2">
          <p className="text-sm text-muted-foreground">Select a fragment to create a screenshot</p>
          <Select value={chosen.id} onValueChange={setChosenId}>
            <SelectTrigger aria-label="Fragment">
              <SelectValue placeholder="Select a fragment" />
            </SelectTrigger>
            <SelectContent>
              {fragments.map((fragment, index) => (
                <SelectItem key={fragment.id} value={fragment.id}>
                  {fragment.title || `Fragment ${index + 1}`}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </div>
      )}
      <CodeScreenshotEditor fragment={chosen} />
    </div>
  );
}

export function CodeScreenshotDialog({
  open,
  onOpenChange,
  fragment,
  snippet,
}: CodeScreenshotDialogProps) {
  const fragments = byPosition(snippet?.fragments ?? []);
  const start = fragment ?? snippet?.fragments[0];
  if (!start) return null;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-h-[95vh] overflow-y-auto sm:max-w-5xl"
        aria-describedby={undefined}
      >
        <DialogHeader>
          <DialogTitle>Create Code Screenshot</DialogTitle>
        </DialogHeader>
        {/* Mounted only while open, so each opening starts from the header's fragment. */}
        <ScreenshotDialogBody
          fragments={fragments.length > 0 ? fragments : [start]}
          start={start}
        />
      </DialogContent>
    </Dialog>
  );
}
