import { frequentWords, truncate } from './codeFacts';
import { resolveLanguageName } from './languages';

export interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
}

export interface ChatContextSnippet {
  id: string | null;
  title: string | null;
  description: string | null;
  fragments: { title: string | null; language: string | null; content: string | null }[];
}

export interface ChatRequest {
  messages: ChatMessage[];
  snippetsContext: ChatContextSnippet[];
}

function textOf(value: string | null): string {
  return value ?? '';
}

function relevance(snippet: ChatContextSnippet, questionWords: Set<string>): number {
  const text = [
    snippet.title,
    snippet.description,
    ...snippet.fragments.map((fragment) => fragment.content),
  ]
    .map(textOf)
    .join(' ');
  return frequentWords(text, 50).filter((word) => questionWords.has(word)).length;
}

/** A markdown answer put together from the question and the chosen snippets: the local chat model. */
export function chatAnswer(messages: ChatMessage[], snippets: ChatContextSnippet[]): string {
  const question =
    [...messages].reverse().find((message) => message.role === 'user')?.content ?? '';
  const parts = [
    '_This answer comes from the local stand-in model: no AI provider is connected, so it only restates your question and the snippets you chose._',
    `**Your question:** ${truncate(question, 300) || '(empty)'}`,
  ];
  if (snippets.length === 0) {
    parts.push(
      'No snippets are chosen as context. Select snippets in the list to let me refer to them.',
    );
    return parts.join('\n\n');
  }
  const listing = snippets.map((snippet) => {
    const fragments = snippet.fragments.map((fragment) => {
      const lines = textOf(fragment.content).split('\n').length;
      return `${textOf(fragment.title) || 'untitled'} (${textOf(fragment.language) || 'plaintext'}, ${lines} line${lines === 1 ? '' : 's'})`;
    });
    const description = textOf(snippet.description).trim();
    return `- **${textOf(snippet.title) || 'Untitled snippet'}**${description ? ` — ${truncate(description, 120)}` : ''}${
      fragments.length > 0 ? `\n  Fragments: ${fragments.join(', ')}` : ''
    }`;
  });
  parts.push(
    `The context holds ${snippets.length} snippet${snippets.length === 1 ? '' : 's'}:\n\n${listing.join('\n')}`,
  );

  const questionWords = new Set(frequentWords(question, 30));
  const best = [...snippets].sort(
    (a, b) => relevance(b, questionWords) - relevance(a, questionWords),
  )[0]!;
  const fragment = best.fragments.find((candidate) => textOf(candidate.content).trim() !== '');
  if (fragment) {
    const language = resolveLanguageName(fragment.language) ?? '';
    const title = textOf(fragment.title).replace(/\s+/g, ' ').trim();
    const code = textOf(fragment.content).replace(/\n+$/, '');
    // A fence longer than any run of backticks inside the code keeps the block whole.
    const longestRun = Math.max(2, ...(code.match(/`+/g) ?? []).map((run) => run.length));
    const fence = '`'.repeat(longestRun + 1);
    parts.push(
      `The closest match is **${textOf(best.title) || 'Untitled snippet'}**:\n\n${fence}${language}${title ? ` ${title}` : ''}\n${code}\n${fence}`,
    );
  }
  return parts.join('\n\n');
}

/** Cuts text into small pieces, as a streaming model would send it. */
export function streamPieces(text: string, size = 24): string[] {
  const pieces: string[] = [];
  for (let index = 0; index < text.length; index += size)
    pieces.push(text.slice(index, index + size));
  return pieces;
}
