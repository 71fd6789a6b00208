import { createContext, memo, useContext, type ComponentProps, type ReactNode } from 'react';
import Markdown, { type Components, type ExtraProps } from 'react-markdown';
import { ExternalLink } from '@/shell/links/ExternalLink';
import { ChatCodeBlock } from '../ChatCodeBlock';
import { codeBlockInfo, isMultilineCode } from './codeBlockInfo';

export interface CodeBlockHandlers {
  onSave: (code: string, language: string, title?: string) => void;
  onAddToSnippet: (code: string, language: string, title?: string) => void;
  selectedSnippetTitle?: string;
}

function textOf(children: ReactNode): string {
  if (typeof children === 'string') return children;
  if (Array.isArray(children)) return children.map(textOf).join('');
  return '';
}

function AnswerLink({ href, node: _node, children, ...props }: ComponentProps<'a'> & ExtraProps) {
  // An address the renderer refused (a script address, say) is left empty: plain text then.
  if (!href) return <span>{children}</span>;
  return (
    <ExternalLink
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      className="text-primary underline underline-offset-2"
      {...props}
    >
      {children}
    </ExternalLink>
  );
}

// The handlers reach the code blocks through context, so the renderer's components stay the same
// from one render to the next and a block keeps its view and state while the answer changes.
const CodeBlockHandlersContext = createContext<CodeBlockHandlers | null>(null);

function AnswerCode({ className, children, node }: ComponentProps<'code'> & ExtraProps) {
  const handlers = useContext(CodeBlockHandlersContext)!;
  const text = textOf(children);
  if (!isMultilineCode(text)) {
    return (
      <code className="rounded bg-muted px-1.5 py-0.5 font-mono text-[0.85em]">
        {text.replace(/\n$/, '')}
      </code>
    );
  }
  const { language, title } = codeBlockInfo(className, node?.data?.meta);
  return (
    <ChatCodeBlock
      code={text.replace(/\n$/, '')}
      language={language}
      title={title}
      onSave={handlers.onSave}
      onAddToSnippet={handlers.onAddToSnippet}
      selectedSnippetTitle={handlers.selectedSnippetTitle}
    />
  );
}

const components: Components = {
  a: AnswerLink,
  // A fenced block shows only through its code element.
  pre: ({ children }) => <>{children}</>,
  code: AnswerCode,
};

/**
 * An answer rendered as CommonMark: embedded HTML stays text, and a link or image address keeps
 * its value only without a scheme or with http(s), irc(s), mailto or xmpp.
 */
export const ChatMarkdown = memo(function ChatMarkdown({
  content,
  handlers,
}: {
  content: string;
  handlers: CodeBlockHandlers;
}) {
  return (
    <div className="prose prose-sm max-w-none break-words dark:prose-invert prose-headings:mb-2 prose-headings:mt-3 prose-p:my-2 prose-blockquote:my-2 prose-ol:my-2 prose-ul:my-2 prose-li:my-0.5 prose-pre:my-0 prose-code:before:content-none prose-code:after:content-none">
      <CodeBlockHandlersContext.Provider value={handlers}>
        <Markdown components={components}>{content}</Markdown>
      </CodeBlockHandlersContext.Provider>
    </div>
  );
});
