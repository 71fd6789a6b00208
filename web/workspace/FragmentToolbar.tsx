import { Copy, Eye, EyeOff, Sparkles, Trash2 } from 'lucide-react';
import { mergeClassNames } from '@/kit/mergeClassNames';
import { LanguageSelect } from '@/editor/LanguageSelect';
import { TooltipButton } from '@/kit/TooltipButton';

interface FragmentToolbarProps {
  language: string | null;
  onLanguageChange: (value: string) => void;
  onDelete: () => void;
  onGenerateClick: () => void;
  onCopyContent: () => void;
  isGenerateActive: boolean;
  readOnly?: boolean;
  showMarkdownPreview: boolean;
  onToggleMarkdownPreview: () => void;
}

export function FragmentToolbar({
  language,
  onLanguageChange,
  onDelete,
  onGenerateClick,
  onCopyContent,
  isGenerateActive,
  readOnly = false,
  showMarkdownPreview,
  onToggleMarkdownPreview,
}: FragmentToolbarProps) {
  return (
    <div
      className="fragment-toolbar flex flex-wrap items-center justify-between gap-2 overflow-x-auto border-b bg-accent/50 px-2 py-1"
      data-testid="fragment-toolbar"
    >
      <LanguageSelect value={language} onValueChange={onLanguageChange} disabled={readOnly} />
      <div className="flex items-center gap-1">
        {language === 'markdown' && !readOnly && (
          <TooltipButton
            variant={showMarkdownPreview ? 'secondary' : 'ghost'}
            size="sm"
            className="h-7 text-xs"
            tooltip={showMarkdownPreview ? 'Hide markdown preview' : 'Show markdown preview'}
            onClick={onToggleMarkdownPreview}
          >
            {showMarkdownPreview ? <EyeOff /> : <Eye />}
            {showMarkdownPreview ? ' Hide Preview' : ' Show Preview'}
          </TooltipButton>
        )}
        <TooltipButton
          variant={isGenerateActive ? 'secondary' : 'ghost'}
          size="sm"
          className="h-7 text-xs"
          tooltip="Generate code with AI"
          disabled={readOnly}
          onClick={onGenerateClick}
        >
          <Sparkles /> Generate
        </TooltipButton>
        <TooltipButton
          variant="ghost"
          size="icon"
          className="h-7 w-7"
          tooltip="Copy code to clipboard"
          aria-label="Copy code to clipboard"
          onClick={onCopyContent}
        >
          <Copy />
        </TooltipButton>
        <TooltipButton
          variant="ghost"
          size="icon"
          className={mergeClassNames('h-7 w-7 text-destructive hover:text-destructive')}
          tooltip="Delete fragment"
          aria-label="Delete fragment"
          disabled={readOnly}
          onClick={onDelete}
        >
          <Trash2 />
        </TooltipButton>
      </div>
    </div>
  );
}
