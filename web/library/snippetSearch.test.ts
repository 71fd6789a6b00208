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

  // Each text of a sequence is searched after the ones before it, so it narrows their results.
  const NARROWING: [string, Snippet[], string[]][] = [
    [
      'a longer text matching just before the shorter one’s first match',
      [snippet('a', { title: 'dock', fragments: [fragment('dock')] })],
      ['ock', 'dock', 'k', 'dock'],
    ],
    [
      'a longer text found only in a later field than the shorter one',
      [snippet('a', { title: 'x', description: 'xxxxxxdog', context: 'dogma' })],
      ['dog', 'dogm', 'dogma'],
    ],
    [
      'pieces spread over a snippet’s words and its code',
      [
        snippet('words', { title: 'kube', fragments: [fragment('ctl apply')] }),
        snippet('code', { title: 'x', fragments: [fragment('kubectl apply')] }),
        snippet('both', { title: 'kubectl', fragments: [fragment('kubectl')] }),
        snippet('context', { title: 'x', fragments: [fragment('y')], context: 'kubectl' }),
        snippet('bare', { title: 'x', description: null, context: 'use kubectl' }),
      ],
      ['k', 'kube', 'kubec', 'kubectl', 'be', 'e c', 'ctl', 'ctl a'],
    ],
    [
      'the same text in another case, whose lower case is longer',
      // The excerpt's width follows the text's own length.
      [snippet('a', { title: 'x', description: `${'x'.repeat(80)}İstanbul${'y'.repeat(80)}` })],
      ['i̇s', 'İs', 'İstanbul', 'i̇stanbul', 'İs', 'stanbul'],
    ],
  ];

  it.each(NARROWING)('narrows to the plain search’s rows: %s', (_, library, texts) => {
    const search = new SnippetSearch();
    const list = prepared(search, library);
    for (const text of texts) {
      expect(plain(search.run(list, text)), text).toEqual(plain(searchSnippets(list, text)));
    }
  });

  it('narrows through records prepared, or kept anew, between two keys', () => {
    const search = new SnippetSearch();
    const list = fresh(LIBRARY);
    expect(plain(search.run(list, 'd'))).toEqual(plain(searchSnippets(list, 'd')));
    list.slice(0, 4).forEach((s) => search.prepare(s));
    expect(plain(search.run(list, 'do'))).toEqual(plain(searchSnippets(list, 'do')));
    // Another list's record of the first snippet, with other texts, is kept in its place.
    search.prepare({ ...list[0]!, title: 'Cleanup' });
    list.slice(4).forEach((s) => search.prepare(s));
    for (const text of ['doc', 'dock', 'docker']) {
      expect(plain(search.run(list, text)), text).toEqual(plain(searchSnippets(list, text)));
    }
  });

  it('scans the whole list again by the texts kept now, not those kept at the last scan', () => {
    const search = new SnippetSearch();
    const list = prepared(search, LIBRARY);
    expect(plain(search.run(list, 'e'))).toEqual(plain(searchSnippets(list, 'e')));
    // Another record of the first snippet with another title takes its place in the index.
    search.prepare({ ...list[0]!, title: 'Cleanup' });
    for (const text of ['r cl', 'cleanup']) {
      expect(plain(search.run(list, text)), text).toEqual(plain(searchSnippets(list, text)));
    }
  });

  it('gives the same rows again for the same list and text, so they are not laid out anew', () => {
    const search = new SnippetSearch();
    const list = prepared(search, LIBRARY);
    const docker = search.run(list, 'docker');
    search.run(list, 'dock');
    expect(search.run(list, 'docker')).toBe(docker);
    expect(search.run(list, '')).toBe(search.run(list, ''));
    expect(search.run(fresh(list), 'docker')).not.toBe(docker);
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
