import type { Snippet } from '@/data/snippetTypes';
import type { ContextSnippet } from './generateCode';

function contextOf(snippet: Snippet): ContextSnippet {
  return {
    title: snippet.title,
    description: snippet.description,
    fragments: snippet.fragments.map(({ title, content, language }) => ({
      title,
      content,
      language,
    })),
  };
}

/**
 * The snippets sent as context: the target's own first, then each selected snippet of the list in
 * list order (the target again when it is selected too).
 */
export function codeGenerationContext(
  target: Snippet,
  list: readonly Snippet[],
  selectedIds: ReadonlySet<string>,
): ContextSnippet[] {
  return [target, ...list.filter((snippet) => selectedIds.has(snippet.id))].map(contextOf);
}
