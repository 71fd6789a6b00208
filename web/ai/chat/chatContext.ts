import type { Snippet } from '@/data/snippetTypes';

/** What the chat request tells the backend about one context snippet. */
export interface ChatSnippetContext {
  id: string;
  title: string | null;
  description: string | null;
  fragments: { title: string | null; language: string | null; content: string }[];
}

/** Each fragment's text is cut to this many characters to bound the request's size. */
export const CONTEXT_FRAGMENT_CHARS = 1000;

/**
 * The snippets the chat talks about: those of the list (never the trash) that are selected or
 * open, in the list's order, each once.
 */
export function chatContextSnippets(
  snippets: readonly Snippet[],
  selectedIds: ReadonlySet<string>,
  openId: string,
): Snippet[] {
  return snippets.filter((snippet) => selectedIds.has(snippet.id) || snippet.id === openId);
}

export function toChatSnippetContext(snippet: Snippet): ChatSnippetContext {
  return {
    id: snippet.id,
    title: snippet.title,
    description: snippet.description,
    fragments: snippet.fragments.map((fragment) => ({
      title: fragment.title,
      language: fragment.language,
      content: (fragment.content ?? '').slice(0, CONTEXT_FRAGMENT_CHARS),
    })),
  };
}
