import { useState } from 'react';
import { CodeGenerationPanel } from '@/ai/codeGeneration/CodeGenerationPanel';
import { errorMessage } from '@/data/libraryMutation';
import type { Fragment } from '@/data/snippetTypes';
import { notify } from '@/kit/notify';
import { CodeEditor } from '@/editor/CodeEditor';
import { FragmentToolbar } from './FragmentToolbar';
import {
  readMarkdownPreviewVisible,
  writeMarkdownPreviewVisible,
} from '@/editor/markdownPreviewSetting';

interface FragmentEditorPaneProps {
  fragment: Fragment;
  snippetId: string;
  onUpdateContent: (text: string) => void;
  onUpdateLanguage: (value: string) => void;
  onDelete: () => void;
  readOnly?: boolean;
}

/** One fragment: its toolbar, its code generation panel and its editor. */
export function FragmentEditorPane({
  fragment,
  snippetId,
  onUpdateContent,
  onUpdateLanguage,
  onDelete,
  readOnly = false,
}: FragmentEditorPaneProps) {
  const [panelOpen, setPanelOpen] = useState(false);
  // The editor keeps what the user typed: later stored changes of this fragment (its own
  // writes coming back, or the sync stream) never replace the text under the cursor.
  const [shownContent, setShownContent] = useState(fragment.content ?? '');
  const [showPreview, setShowPreview] = useState(readMarkdownPreviewVisible);

  const change = (text: string) => {
    setShownContent(text);
    onUpdateContent(text);
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(shownContent);
      notify.success('Copied to clipboard');
    } catch (error) {
      notify.error(`Failed to copy: ${errorMessage(error)}`);
    }
  };

  const codeGenerated = (code: string) => {
    setShownContent(code);
    setPanelOpen((open) => !open);
  };

  const togglePreview = () => {
    const next = !showPreview;
    setShowPreview(next);
    writeMarkdownPreviewVisible(next);
  };

  return (
    <div className="flex flex-col" data-testid="fragment-pane">
      <FragmentToolbar
        language={fragment.language}
        onLanguageChange={onUpdateLanguage}
        onDelete={onDelete}
        onGenerateClick={() => !readOnly && setPanelOpen(!panelOpen)}
        onCopyContent={() => void copy()}
        isGenerateActive={panelOpen}
        readOnly={readOnly}
        showMarkdownPreview={showPreview}
        onToggleMarkdownPreview={togglePreview}
      />
      {!readOnly && (
        <CodeGenerationPanel
          fragmentId={fragment.id}
          snippetId={snippetId}
          language={fragment.language}
          show={panelOpen}
          onCodeGenerated={codeGenerated}
        />
      )}
      <CodeEditor
        language={fragment.language}
        value={shownContent}
        onChange={change}
        readOnly={readOnly}
        onLanguageChange={onUpdateLanguage}
        title={fragment.title ?? ''}
        showMarkdownPreview={showPreview}
      />
    </div>
  );
}
