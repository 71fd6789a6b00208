import { useAtomValue } from 'jotai';
import { Maximize2 } from 'lucide-react';
import { useState, type TouchEvent } from 'react';
import { codeFontSizeAtom } from '@/data/atoms';
import { Button } from '@/kit/Button';
import { mergeClassNames } from '@/kit/mergeClassNames';
import type { Theme } from '@/shell/theme/themeAtom';
import { CodeMirrorView } from './CodeMirrorView';
import { FullscreenEditorDialog } from './FullscreenEditorDialog';
import { MarkdownEditor } from './MarkdownEditor';
import { useEditorDark } from './useEditorDark';
import { useLanguageSupport } from './useLanguageSupport';

export interface CodeEditorProps {
  language: string | null | undefined;
  value: string;
  onChange?: (text: string) => void;
  readOnly?: boolean;
  /** Greatest height of the editor box (a CSS length, or pixels). */
  maxHeight?: string | number;
  onLanguageChange?: (value: string) => void;
  hideExpand?: boolean;
  title?: string | null;
  themeOverride?: Theme;
  disableLineHighlight?: boolean;
  hideLineNumbers?: boolean;
  showMarkdownPreview?: boolean;
}

// Scrolling the editor by touch must not drag tabs or scroll the pane around it.
function keepTouchInside(event: TouchEvent) {
  event.stopPropagation();
}

/** The one editor of a fragment's text: a code view, or the markdown editor for editable markdown. */
export function CodeEditor({
  language,
  value,
  onChange,
  readOnly = false,
  maxHeight,
  onLanguageChange,
  hideExpand = false,
  title,
  themeOverride,
  disableLineHighlight = false,
  hideLineNumbers = false,
  showMarkdownPreview = true,
}: CodeEditorProps) {
  const [fullscreen, setFullscreen] = useState(false);
  const dark = useEditorDark(themeOverride);
  const fontSize = useAtomValue(codeFontSizeAtom);
  const asMarkdown = language === 'markdown' && !readOnly;
  const support = useLanguageSupport(
    language,
    (value) => `Error loading language extension for ${value}:`,
    !asMarkdown,
  );

  return (
    <div
      className={mergeClassNames(
        'snippet-editor relative flex min-h-0 flex-col',
        // Room at the right of the text and the preview, so the expand button covers neither.
        !hideExpand && '[&_.cm-content]:pr-10! [&_.markdown-preview]:pr-6',
      )}
      style={{ maxHeight }}
      onTouchMove={keepTouchInside}
      data-testid="editor-box"
    >
      {!hideExpand && (
        <Button
          variant="ghost"
          size="icon"
          className="absolute right-2 top-2 z-10 h-8 w-8 bg-background/60 backdrop-blur"
          onClick={() => setFullscreen(true)}
        >
          <Maximize2 />
          <span className="sr-only">Expand editor</span>
        </Button>
      )}
      {asMarkdown ? (
        <div className="h-[400px] min-h-[400px]">
          <MarkdownEditor
            value={value}
            onChange={(text) => onChange?.(text)}
            readOnly={readOnly}
            theme={dark ? 'dark' : 'light'}
            fontSize={fontSize}
            disableLineHighlight={disableLineHighlight}
            hideLineNumbers={hideLineNumbers}
            showPreview={showMarkdownPreview}
          />
        </div>
      ) : (
        <div className="snippet-scrollbar min-h-[100px] overflow-auto">
          <CodeMirrorView
            value={value}
            onChange={onChange}
            support={support}
            dark={dark}
            fontSize={fontSize}
            readOnly={readOnly}
            lineNumbers={!hideLineNumbers}
            highlightActiveLine={!disableLineHighlight}
          />
        </div>
      )}
      {!hideExpand && (
        <FullscreenEditorDialog
          open={fullscreen}
          onClose={() => setFullscreen(false)}
          language={language ?? 'plaintext'}
          content={value}
          title={title ?? undefined}
          onContentChange={onChange}
          onLanguageChange={onLanguageChange}
          readOnly={readOnly}
        />
      )}
    </div>
  );
}
