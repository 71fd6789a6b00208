import { Check, Copy, FilePlus, Save } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '@/kit/Button';
import { toast } from '@/kit/useToast';
import { useLanguageSupport } from '@/editor/useLanguageSupport';
import { TooltipButton } from '@/kit/TooltipButton';
import { ChatCodeView } from './chat/ChatCodeView';

export interface ChatCodeBlockProps {
  code: string;
  language: string;
  title?: string;
  onSave: (code: string, language: string, title?: string) => void;
  onAddToSnippet: (code: string, language: string, title?: string) => void;
  selectedSnippetTitle?: string;
}

const COPIED_MS = 2000;

/** One multi-line code block of an answer, with copy, add-to-snippet and save buttons. */
export function ChatCodeBlock({
  code,
  language,
  title,
  onSave,
  onAddToSnippet,
  selectedSnippetTitle,
}: ChatCodeBlockProps) {
  const [copied, setCopied] = useState(false);
  const support = useLanguageSupport(
    language,
    (word) => `Failed to load language support for ${word}`,
  );

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      toast({ title: 'Code copied to clipboard' });
      setCopied(true);
    } catch (error) {
      console.error('Error copying code:', error);
      toast({ title: 'Failed to copy code', variant: 'destructive' });
    }
  };

  const addLabel = selectedSnippetTitle
    ? `Add to "${selectedSnippetTitle}"`
    : 'Add to current snippet';

  return (
    <div
      className="group relative my-3 overflow-hidden rounded-lg bg-zinc-900 text-zinc-100"
      data-testid="chat-code-block"
    >
      {title && (
        <div className="border-b border-zinc-700 bg-zinc-800 px-3 py-1.5 font-mono text-xs text-zinc-300">
          {title}
        </div>
      )}
      <div className="absolute right-2 top-1.5 z-10 flex gap-1 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100">
        <TooltipButton
          tooltip="Copy code"
          aria-label="Copy code"
          size="icon"
          variant="secondary"
          className="h-7 w-7"
          onClick={() => void copy()}
        >
          {copied ? <Check /> : <Copy />}
        </TooltipButton>
        <TooltipButton
          tooltip={addLabel}
          aria-label={addLabel}
          size="icon"
          variant="secondary"
          className="h-7 w-7"
          onClick={() => onAddToSnippet(code, language, title)}
        >
          <Save />
        </TooltipButton>
        <Button
          size="sm"
          variant="secondary"
          className="h-7 px-2 text-xs"
          onClick={() => onSave(code, language, title)}
        >
          <FilePlus />
          Save as snippet
        </Button>
      </div>
      <ChatCodeView code={code} support={support} />
    </div>
  );
}
