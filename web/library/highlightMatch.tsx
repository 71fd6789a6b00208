import { Fragment, type ReactNode } from 'react';
import { mergeClassNames } from '@/kit/mergeClassNames';

const MARK_CLASS = 'bg-yellow-300 text-inherit dark:bg-yellow-500/40';

function markFirst(text: string, query: string, rounded: boolean): ReactNode {
  const position = text.toLowerCase().indexOf(query.toLowerCase());
  if (position === -1) return text;
  const end = position + query.length;
  return (
    <>
      {text.slice(0, position)}
      <mark className={mergeClassNames(MARK_CLASS, rounded && 'rounded-sm')}>
        {text.slice(position, end)}
      </mark>
      {text.slice(end)}
    </>
  );
}

/**
 * `text` with its first case-insensitive occurrence of `query` in a mark element; per line, the
 * first occurrence in each line, the lines joined by line breaks.
 */
export function highlightMatch(text: string, query: string, perLine = false): ReactNode {
  if (!query) return text;
  if (!perLine) return markFirst(text, query, true);
  const lines = text.split('\n');
  return lines.map((line, index) => (
    <Fragment key={index}>
      {markFirst(line, query, false)}
      {index < lines.length - 1 && <br />}
    </Fragment>
  ));
}
