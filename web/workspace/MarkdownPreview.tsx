import Markdown from 'react-markdown';

interface MarkdownPreviewProps {
  content: string;
}

/**
 * A fragment's markdown rendered as CommonMark. Embedded HTML stays text, and a link or image
 * address keeps its value only without a scheme or with http(s), irc(s), mailto or xmpp.
 */
export function MarkdownPreview({ content }: MarkdownPreviewProps) {
  return (
    <div className="snippet-scrollbar h-full overflow-auto p-6" data-testid="markdown-preview">
      <article className="markdown-preview prose max-w-none dark:prose-invert">
        <Markdown>{content}</Markdown>
      </article>
    </div>
  );
}
