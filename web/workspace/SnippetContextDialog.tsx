import { useState } from 'react';
import { Button } from '@/kit/Button';
import { DialogDescription, DialogHeader, DialogTitle } from '@/kit/Dialog';
import { Textarea } from '@/kit/Textarea';

interface SnippetContextDialogProps {
  context: string;
  onContextChange: (text: string) => void;
  onSave: () => void;
  readOnly?: boolean;
}

/** The inside of the context dialog; it is created at each opening, from the stored context. */
export function SnippetContextDialog({
  context,
  onContextChange,
  onSave,
  readOnly = false,
}: SnippetContextDialogProps) {
  const [text, setText] = useState(context);
  return (
    <div className="flex max-h-[80vh] min-h-0 flex-col gap-4">
      <DialogHeader>
        <DialogTitle>Snippet Context</DialogTitle>
        <DialogDescription>
          Add additional context or related information about this snippet that might help you find
          it later.
        </DialogDescription>
      </DialogHeader>
      <div className="snippet-scrollbar min-h-0 flex-1 overflow-auto">
        <Textarea
          aria-label="Snippet context"
          className="min-h-[200px] resize-none"
          placeholder="Add context like related Slack messages, requirements, or any information that helps provide background for this snippet."
          value={text}
          readOnly={readOnly}
          onChange={(event) => setText(event.target.value)}
        />
      </div>
      <div className="flex justify-end">
        <Button
          disabled={readOnly}
          onClick={() => {
            onContextChange(text);
            onSave();
          }}
        >
          Save
        </Button>
      </div>
    </div>
  );
}
