import { describe, expect, it } from 'vitest';
import type { Fragment, Snippet } from '@/data/snippetTypes';
import { SnippetSearch, type SnippetListEntry } from './snippetSearch';
import { searchSnippets } from './testSupport/referenceSearch';
import { buildFragment, buildSnippet } from '@/testSupport/snippetFixtures';

function fragment(content: string | null, title = 'Part'): Fragment {
  return buildFragment({ id: `f-${Math.random()}`, title, content });
}

function snippet(id: string, fields: Partial<Snippet> = {}): Snippet {
  return buildSnippet({ id, ...fields });
}

const plain = (entries: SnippetListEntry[]) =>
  entries.map(({ snippet: s, matchedIn, matchedText, matchedFragment }) => ({
    id: s.id,
    matchedIn,
    matchedText,
    matchedFragment,
  }));

/** New records of the same snippets: their texts are not prepared yet. */
const fresh = (list: readonly Snippet[]) => list.map((s) => ({ ...s }));

/** New records of the same snippets with their texts prepared, as the list prepares them. */
function prepared(search: SnippetSearch, list: readonly Snippet[]): Snippet[] {
  const copies = fresh(list);
  copies.forEach((s) => search.prepare(s));
  return copies;
}

const LIBRARY: Snippet[] = [
  snippet('title-and-fragment', {
    title: 'Docker cleanup',
    description: 'Frees disk space',
    fragments: [fragment('docker system prune')],
  }),
  snippet('description', { title: 'Prune', description: 'Removes every DOCKER image' }),
  snippet('second-fragment', {
    title: 'Shell',
    fragments: [fragment('ls -la'), fragment(null), fragment('echo docker', 'Second')],
  }),
  snippet('context', { title: 'Notes', context: 'Learned from the docker docs' }),
  snippet('nothing', { title: 'Unrelated', description: null, context: null }),
  // A match may only span two fields in the joined text; it belongs to neither.
  snippet('across-fields', { title: 'dock', description: 'er' }),
  snippet('regex', { title: 'a.*b (c) [d]', description: 'x|y' }),
];

describe('snippet search', () => {
  it('tests title, description, fragments in order, then context; the first hit decides', () => {
    expect(plain(searchSnippets(LIBRARY, 'Docker'))).toEqual([
      { id: 'title-and-fragment', matchedIn: 'title', matchedText: 'Docker cleanup' },
      { id: 'description', matchedIn: 'description', matchedText: 'Removes every DOCKER image' },
      {
        id: 'second-fragment',
        matchedIn: 'fragment',
        matchedText: 'echo docker',
        matchedFragment: { title: 'Second', content: 'echo docker' },
      },
      { id: 'context', matchedIn: 'context', matchedText: 'Learned from the docker docs' },
    ]);
  });

  it('without a search text lists every snippet without match fields', () => {
    expect(searchSnippets(LIBRARY, '').map((e) => Object.keys(e))).toEqual(
      LIBRARY.map(() => ['snippet']),
    );
  });

  it.each(['docker', 'DOCKER', ' ', 'e', 'er', 'dock', 'a.*b', '(c) [', 'x|y', 'zzz', '\u0000'])(
    'the kept-text search gives the plain search’s rows for %j, texts prepared or not',
    (query) => {
      const expected = plain(searchSnippets(LIBRARY, query));
      const search = new SnippetSearch();
      expect(plain(search.run(prepared(search, LIBRARY), query))).toEqual(expected);
      expect(plain(new SnippetSearch().run(fresh(LIBRARY), query))).toEqual(expected);
    },
  );

  it('searches texts not prepared yet as they stand, leaving their preparation to the list', () => {
    const list = fresh(LIBRARY);
    const search = new SnippetSearch();
    search.run(list, 'docker');
    expect(list.filter((s) => search.isPrepared(s))).toEqual([]);
  });

  it('stays identical while typing on, deleting and after the list changes', () => {
    const search = new SnippetSearch();
    const library = prepared(search, LIBRARY);
    for (const query of ['d', 'do', 'doc', 'dock', 'docke', 'docker', 'dock', 'o', 'ocker']) {
      expect(plain(search.run(library, query))).toEqual(plain(searchSnippets(library, query)));
    }
    // Changed and new records arrive unprepared beside the kept ones.
    const changed = [
      ...library.slice(1),
      snippet('new', { title: 'docker compose' }),
      { ...library[0]!, title: 'Cleanup' },
    ];
    expect(plain(search.run(changed, 'docker'))).toEqual(plain(searchSnippets(changed, 'docker')));
    expect(plain(search.run(changed, 'docker')).map((e) => e.id)).toContain('new');
    // Once they are prepared too, the earlier record of the changed snippet is no longer the
    // kept one, and another list's record with the same texts shares what is kept.
    changed.forEach((s) => search.prepare(s));
    const sameTexts = fresh(changed);
    sameTexts.forEach((s) => search.prepare(s));
    expect(changed.every((s) => search.isPrepared(s))).toBe(true);
    expect(search.isPrepared(library[0]!)).toBe(false);
    for (const list of [changed, library, sameTexts]) {
      for (const query of ['docker', 'cleanup', 'compose', 'e']) {
        expect(plain(search.run(list, query))).toEqual(plain(searchSnippets(list, query)));
      }
    }
  });

  it('a single space matches every snippet with a space anywhere searched', () => {
    expect(searchSnippets(LIBRARY, ' ').map((e) => e.snippet.id)).toEqual([
      'title-and-fragment',
      'description',
      'second-fragment',
      'context',
      'regex',
    ]);
  });

  it('gives the plain search’s rows for every prefix and piece of a larger library’s text', () => {
    let seed = 7;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32;
    const pick = <T>(items: readonly T[]) => items[Math.floor(random() * items.length)]!;
    const words = [
      'kubectl',
      'Docker',
      'Straße',
      'İstanbul',
      'naïve',
      '😀',
      'a.*b',
      'x',
      'SELECT',
      '\t',
    ];
    const text = (count: number) =>
      Array.from({ length: count }, () => pick(words)).join(pick([' ', '', '\n']));
    const library = Array.from({ length: 300 }, (_, index) =>
      snippet(`s${index}`, {
        title: text(2),
        description: random() < 0.3 ? null : text(3),
        context: random() < 0.5 ? null : text(2),
        fragments: Array.from({ length: index % 4 }, () =>
          fragment(random() < 0.1 ? null : text(8)),
        ),
      }),
    );
    const pieces = Array.from({ length: 150 }, () => {
      const source = text(4);
      const start = Math.floor(random() * source.length);
      const piece = source.slice(start, start + 1 + Math.floor(random() * 8));
      return random() < 0.5 ? piece.toUpperCase() : piece;
    });
    const typed = ['kubectl docker', 'İstanbul', 'straße x', '😀😀', 'select\tx', 'qwertyuiop'];
    const search = new SnippetSearch();
    const ready = prepared(search, library);
    // Half prepared: a list whose background preparation has not finished.
    const halfSearch = new SnippetSearch();
    const halfReady = fresh(library);
    halfReady.forEach((s, index) => index % 2 === 0 && halfSearch.prepare(s));
    for (const query of [
      ...typed.flatMap((q) => [...q].map((_, i) => q.slice(0, i + 1))),
      ...pieces,
    ]) {
      const expected = plain(searchSnippets(library, query));
      expect(plain(search.run(ready, query)), query).toEqual(expected);
      const once = new SnippetSearch();
      expect(plain(once.run(prepared(once, library), query)), query).toEqual(expected);
      expect(plain(halfSearch.run(halfReady, query)), query).toEqual(expected);
    }
  });
});
