import { render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SnippetListItem } from './SnippetListItem';
import { buildSnippet } from '@/testSupport/snippetFixtures';

// The footer works its update time out each time it is drawn.
const footers: (string | null | undefined)[] = [];
vi.mock('./relativeTime', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./relativeTime')>();
  return {
    relativeUpdateTime: (stored: string | null | undefined) => {
      footers.push(stored);
      return actual.relativeUpdateTime(stored);
    },
  };
});

const snippet = buildSnippet({
  id: 's',
  title: 'Kubectl cheatsheet',
  updatedAt: '2025-01-01T00:00:00.000Z',
});
const onClick = () => {};

describe('SnippetListItem', () => {
  it('marks each new search text in its title without drawing its footer again', () => {
    const row = (searchQuery: string) => (
      <SnippetListItem
        snippet={snippet}
        isActive={false}
        onClick={onClick}
        searchQuery={searchQuery}
        matchedIn="title"
        matchedText="Kubectl cheatsheet"
      />
    );
    const { rerender } = render(row('k'));
    for (const query of ['ku', 'kube', 'cheat']) {
      rerender(row(query));
      expect(screen.getByRole('heading').querySelector('mark')?.textContent, query).toBe(
        query === 'cheat' ? 'cheat' : `K${query.slice(1)}`,
      );
    }
    expect(footers).toEqual(['2025-01-01T00:00:00.000Z']);
  });
});
