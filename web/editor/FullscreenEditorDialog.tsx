import { useAtomValue } from 'jotai';
import { Copy, Eye, EyeOff, X } from 'lucide-react';
import { useState } from 'react';
import { codeFontSizeAtom } from '@/data/atoms';
import { Dialog, DialogContent, DialogDescription, DialogTitle } from '@/kit/Dialog';
import { notify } from '@/kit/notify';
import { CodeEditor } from './CodeEditor';
import { LanguageSelect } from './LanguageSelect';
import { MarkdownEditor } from './MarkdownEditor';
import { readMarkdownPreviewVisible, writeMarkdownPreviewVisible } from './markdownPreviewSetting';
import { TooltipButton } from '@/kit/TooltipButton';
import { useEditorDark } from './useEditorDark';

export interface FullscreenEditorDialogProps {
  open: boolean;
  onClose: () => void;
  language: string;
  content: string;
  title?: string;
  onContentChange?: (text: string) => void;
  onLanguageChange?: (value: string) => void;
  readOnly?: boolean;
}

/** A fragment in a dialog covering most of the window. */
export function FullscreenEditorDialog({
  open,
  onClose,
  language,
  content,
  title = 'Code',
  onContentChange,
  onLanguageChange,
  readOnly = false,
}: FullscreenEditorDialogProps) {
  const [shownText, setShownText] = useState(content);
  const [shownLanguage, setShownLanguage] = useState(language);
  // Read once when the dialog is created with its editor, not at each opening.
  const [showPreview, setShowPreview] = useState(readMarkdownPreviewVisible);
  const dark = useEditorDark();
  const fontSize = useAtomValue(codeFontSizeAtom);

  // While open the dialog follows the fragment, so it opens on the current text and language.
  const [followed, setFollowed] = useState({ content, language, open });
  if (followed.content !== content || followed.language !== language || followed.open !== open) {
    setFollowed({ content, language, open });
    if (open) {
      setShownText(content);
      setShownLanguage(language);
    }
  }

  const isMarkdown = shownLanguage === 'markdown' && !readOnly;

  const changeText = (text: string) => {
    setShownText(text);
    onContentChange?.(text);
  };
  const changeLanguage = (value: string) => {
    setShownLanguage(value);
    onLanguageChange?.(value);
  };
  const togglePreview = () => {
    const next = !showPreview;
    setShowPreview(next);
    writeMarkdownPreviewVisible(next);
  };
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(shownText);
      notify.success('Code copied to clipboard');
    } catch (error) {
      console.error('Failed to copy: ', error);
      notify.error('Failed to copy code');
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent
        hideCloseButton
        className="flex h-[90vh] w-[90vw] max-w-[90vw] flex-col gap-0 overflow-hidden p-0 sm:max-w-[90vw]"
      >
        <div className="flex items-center justify-between gap-2 border-b bg-accent/50 px-4 py-2">
          <div className="flex min-w-0 items-center gap-3">
            <DialogTitle className="truncate text-lg">{title}</DialogTitle>
            <DialogDescription className="sr-only">Full-screen editor</DialogDescription>
            <LanguageSelect
              value={shownLanguage}
              onValueChange={changeLanguage}
              disabled={readOnly}
              className="h-8 w-40"
            />
          </div>
          <div className="flex items-center gap-1">
            {isMarkdown && (
              <TooltipButton
                variant="ghost"
                size="icon"
                tooltip={showPreview ? 'Hide preview' : 'Show preview'}
                aria-label={showPreview ? 'Hide preview' : 'Show preview'}
                onClick={togglePreview}
              >
                {showPreview ? <EyeOff /> : <Eye />}
              </TooltipButton>
            )}
            <TooltipButton
              variant="ghost"
              size="icon"
              tooltip="Copy code to clipboard"
              aria-label="Copy to clipboard"
              onClick={() => void copy()}
            >
              <Copy />
            </TooltipButton>
            <TooltipButton
              variant="ghost"
              size="icon"
              tooltip="Close editor"
              aria-label="Close"
              onClick={onClose}
            >
              <X />
            </TooltipButton>
          </div>
        </div>
        <div
          className="snippet-scrollbar min-h-0 flex-1 overflow-auto"
          data-testid="fullscreen-body"
        >
          {isMarkdown ? (
            <MarkdownEditor
              value={shownText}
              onChange={changeText}
              theme={dark ? 'dark' : 'light'}
              fontSize={fontSize}
              showPreview={showPreview}
            />
          ) : (
            <CodeEditor
              language={shownLanguage}
              value={shownText}
              onChange={changeText}
              readOnly={readOnly}
              maxHeight="100%"
              hideExpand
            />
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
