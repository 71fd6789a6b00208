import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { markWithoutFragments } from '@/data/fragmentContent';
import type { Snippet } from '@/data/snippetTypes';
import { useSnippetSearch } from './useSnippetSearch';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';

function snippet(id: string, title: string, content: string | null): Snippet {
  return buildSnippet({
    id,
    title,
    description: null,
    fragments: content === null ? [] : [buildFragment({ id: `${id}-f`, snippetId: id, content })],
  });
}

const ids = (entries: { snippet: Snippet }[]) => entries.map((entry) => entry.snippet.id);

describe('useSnippetSearch over a list read before its fragments', () => {
  it('lists every row without a search, and finds nothing until the fragments are in', () => {
    const early = [snippet('a', 'Alpha', null), snippet('b', 'Beta', null)];
    markWithoutFragments(early);
    const { result, rerender } = renderHook(({ list, query }) => useSnippetSearch(list, query), {
      initialProps: { list: early, query: '' },
    });
    expect(ids(result.current)).toEqual(['a', 'b']);
    // "Alpha" matches by its title, but the answer must not leave out content matches.
    rerender({ list: early, query: 'al' });
    expect(result.current).toEqual([]);

    const whole = [snippet('a', 'Alpha', 'x'), snippet('b', 'Beta', 'has al in it')];
    rerender({ list: whole, query: 'al' });
    expect(ids(result.current)).toEqual(['a', 'b']);
    expect(result.current[1]!.matchedIn).toBe('fragment');
  });
});
