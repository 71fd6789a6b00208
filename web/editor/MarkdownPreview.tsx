import type { ComponentProps } from 'react';
import Markdown, { type Components } from 'react-markdown';
import { ExternalLink } from '@/shell/links/ExternalLink';

interface MarkdownPreviewProps {
  content: string;
}

// A web address opens outside the application (the system browser in the desktop shell, a new
// tab in a browser), so a click in the preview never replaces the workspace; an address the
// renderer emptied leaves a link that goes nowhere.
function PreviewLink({ href, node: _node, ...props }: ComponentProps<'a'> & { node?: unknown }) {
  if (!href) return <a {...props} />;
  if (/^https?:/i.test(href)) return <ExternalLink href={href} target="_blank" {...props} />;
  return <a href={href} {...props} />;
}

const components: Components = { a: PreviewLink };

/**
 * A fragment's markdown rendered as CommonMark. Embedded HTML stays text, and a link or image
 * address keeps its value only without a scheme or with http(s), irc(s), mailto or xmpp.
 */
export function MarkdownPreview({ content }: MarkdownPreviewProps) {
  return (
    <div className="snippet-scrollbar h-full overflow-auto p-6" data-testid="markdown-preview">
      <article className="markdown-preview prose max-w-none dark:prose-invert">
        <Markdown components={components}>{content}</Markdown>
      </article>
    </div>
  );
}
