export interface CodeBlockInfo {
  /** The fence's language word as written; '' when there is none. */
  language: string;
  title: string | undefined;
}

/** One trailing line feed is the fence's own; another line break makes the code a block. */
export function isMultilineCode(text: string): boolean {
  return text.replace(/\n$/, '').includes('\n');
}

/**
 * The language word and the title of a fenced block: the word after "language-" in the code
 * element's class, and the fence's info text after that word (the renderer's meta text, else
 * what the class holds after the word).
 */
export function codeBlockInfo(className: string | undefined, meta: unknown): CodeBlockInfo {
  const match = /language-(\w+)(.*)/.exec(className ?? '');
  const language = match?.[1] ?? '';
  const metaText = typeof meta === 'string' ? meta.trim() : '';
  const classRest = match?.[2]?.trim() ?? '';
  return { language, title: metaText || classRest || undefined };
}
