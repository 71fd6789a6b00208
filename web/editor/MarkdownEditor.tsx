import { ResizableHandle, ResizablePanel, ResizablePanelGroup } from '@/kit/Resizable';
import { CodeMirrorView } from './CodeMirrorView';
import { MarkdownPreview } from './MarkdownPreview';
import { useLanguageSupport } from './useLanguageSupport';

export interface MarkdownEditorProps {
  value: string;
  onChange: (text: string) => void;
  readOnly?: boolean;
  theme: string;
  fontSize: number;
  disableLineHighlight?: boolean;
  hideLineNumbers?: boolean;
  showPreview: boolean;
}

/** Markdown source beside its rendered preview; the split sizes are not remembered. */
export function MarkdownEditor({
  value,
  onChange,
  readOnly = false,
  theme,
  fontSize,
  disableLineHighlight = false,
  hideLineNumbers = false,
  showPreview,
}: MarkdownEditorProps) {
  const support = useLanguageSupport('markdown', () => 'Error loading markdown extension:');
  const source = (
    <div className="snippet-editor h-full min-h-[100px] overflow-hidden">
      <CodeMirrorView
        value={value}
        onChange={onChange}
        support={support}
        dark={theme === 'dark'}
        fontSize={fontSize}
        readOnly={readOnly}
        lineNumbers={!hideLineNumbers}
        highlightActiveLine={!disableLineHighlight}
        fill
        className="h-full"
      />
    </div>
  );
  if (!showPreview) return source;
  return (
    <ResizablePanelGroup direction="horizontal" className="h-full">
      <ResizablePanel defaultSize={50} minSize={30}>
        {source}
      </ResizablePanel>
      <ResizableHandle withHandle />
      <ResizablePanel defaultSize={50} minSize={30} className="border-l bg-background">
        <MarkdownPreview content={value} />
      </ResizablePanel>
    </ResizablePanelGroup>
  );
}
