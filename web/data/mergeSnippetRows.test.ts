import { describe, expect, it } from 'vitest';
import { mergeChangedRows, mergeNewestFirst } from './mergeSnippetRows';

const row = (id: string, updated_at: string | null) => ({ id, updated_at });

describe('merging lists that are each newest change first', () => {
  const cases: [name: string, lists: ReturnType<typeof row>[][], ids: string[]][] = [
    ['no lists', [], []],
    ['one list as it is', [[row('a', '3'), row('b', '1')]], ['a', 'b']],
    ['empty lists among full ones', [[], [row('a', '2')], []], ['a']],
    [
      'interleaved times',
      [
        [row('a', '5'), row('b', '3'), row('c', '1')],
        [row('d', '4'), row('e', '2')],
      ],
      ['a', 'd', 'b', 'e', 'c'],
    ],
    [
      'ties keep the order of the lists',
      [[row('a', '2'), row('b', '1')], [row('c', '2')], [row('d', '2'), row('e', '1')]],
      ['a', 'c', 'd', 'b', 'e'],
    ],
    [
      'no time sorts last, as SQLite sorts NULL descending',
      [[row('a', '1'), row('b', null)], [row('c', null)], [row('d', '2')]],
      ['d', 'a', 'b', 'c'],
    ],
    [
      'times compared as stored text, by code point',
      [[row('astral', '\u{1F600}')], [row('private', '\uE000')]],
      ['astral', 'private'],
    ],
  ];
  it.each(cases)('%s', (_name, lists, ids) => {
    const merged = mergeNewestFirst(lists);
    expect(merged.map((r) => r.id)).toEqual(ids);
    // The rows themselves, none copied nor lost.
    expect(new Set(merged)).toEqual(new Set(lists.flat()));
  });
});

describe('a re-read row equal to the cached one', () => {
  const fragment = {
    id: 'f1',
    snippetId: 'a',
    title: null,
    content: 'say "hi"\n',
    language: 'ts',
    orderIndex: 0,
    createdAt: null,
    updatedAt: null,
  };
  const cached = { id: 'a', updated_at: '1', fragments: [fragment] as unknown };
  it.each([
    ['as JSON text', JSON.stringify([fragment]), true],
    ['as the records themselves', [{ ...fragment }], true],
    ['with other content', JSON.stringify([{ ...fragment, content: 'bye' }]), false],
    ['with no fragments', '[]', false],
  ])(
    'keeps the cached object when its fragments are the same, given %s',
    (_name, fragments, kept) => {
      const fresh = { id: 'a', updated_at: '1', fragments };
      const [merged] = mergeChangedRows([cached], new Set(['a']), [fresh], true);
      expect(merged === cached).toBe(kept);
    },
  );
});
