/** "New Snippet" titles every snippet made from the sidebar or list; the second is the field's placeholder. */
export const defaultSnippetTitles = ['New Snippet', 'Untitled Snippet'] as const;

/** Whether a title is still a placeholder, which AI results may replace. */
export function isDefaultSnippetTitle(title: string | null | undefined): boolean {
  if (!title || title.trim() === '') return true;
  return (defaultSnippetTitles as readonly string[]).includes(title);
}
