import { render } from '@testing-library/react';
import { memo, useRef, type KeyboardEvent, type MouseEvent } from 'react';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import type { SnippetListItemProps } from './SnippetListItem';
import type { SnippetListEntry } from './snippetSearch';
import { SnippetRows } from './SnippetRows';
import { buildSnippet } from '@/testSupport/snippetFixtures';

const drawn: string[] = [];
vi.mock('./SnippetListItem', () => ({
  SnippetListItem: memo(function CountedRow({ snippet }: SnippetListItemProps) {
    drawn.push(snippet.id);
    return <div data-snippet-id={snippet.id} />;
  }),
}));

const entries: SnippetListEntry[] = ['a', 'b', 'c'].map((id) => ({
  snippet: buildSnippet({ id, title: id }),
}));
const onRowClick = (_id: string, _event: MouseEvent | KeyboardEvent) => {};

function Rows(props: { activeId: string | null; selectedIds: ReadonlySet<string> }) {
  const scroll = useRef<HTMLDivElement>(null);
  return (
    <div ref={scroll}>
      <SnippetRows
        entries={entries}
        scrollElement={scroll}
        searchQuery=""
        isMultiSelectMode={false}
        onRowClick={onRowClick}
        {...props}
      />
    </div>
  );
}

describe('SnippetRows', () => {
  // The document here lays nothing out: the scroll area gets a height, so the rows are in view.
  beforeAll(() => {
    Object.defineProperty(HTMLElement.prototype, 'clientHeight', {
      configurable: true,
      get: () => 800,
    });
  });
  afterAll(() => {
    delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight;
  });

  it('draws again only the rows whose own state changed', () => {
    const none = new Set<string>();
    const { rerender } = render(<Rows activeId={null} selectedIds={none} />);
    // The scroll area's ref is set after the rows' first layout effect, as when the list mounts
    // with the panel; the next render finds it.
    rerender(<Rows activeId={null} selectedIds={none} />);
    expect(drawn.sort()).toEqual(['a', 'b', 'c']);
    const cases: [
      string,
      { activeId: string | null; selectedIds: ReadonlySet<string> },
      string[],
    ][] = [
      ['the same again', { activeId: null, selectedIds: none }, []],
      ['another open snippet', { activeId: 'b', selectedIds: none }, ['b']],
      ['the open one moves on', { activeId: 'c', selectedIds: none }, ['b', 'c']],
      ['one more selected', { activeId: 'c', selectedIds: new Set(['a']) }, ['a']],
    ];
    for (const [step, props, expected] of cases) {
      drawn.length = 0;
      rerender(<Rows {...props} />);
      expect(drawn.sort(), step).toEqual(expected);
    }
  });
});
