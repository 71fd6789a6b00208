import type { Snippet } from '@/data/snippetTypes';
import { matchExcerpt } from './matchExcerpt';

export type MatchedIn = 'title' | 'description' | 'fragment' | 'context';

/** One shown row of the list: the snippet and, while a search text is set, where it matched. */
export interface SnippetListEntry {
  snippet: Snippet;
  matchedIn?: MatchedIn;
  matchedText?: string;
  matchedFragment?: { title: string; content: string };
}

/** Fragment excerpts are cut by lines; this length only applies to the other fields. */
const FRAGMENT_EXCERPT_LENGTH = 200;

export interface Hit {
  matchedIn: MatchedIn;
  /** Index into the snippet's fragments for a fragment hit. */
  fragment: number;
}

/** The text an entry's excerpt is cut from. */
function sourceText(snippet: Snippet, hit: Hit): string {
  switch (hit.matchedIn) {
    case 'title':
      return snippet.title ?? '';
    case 'description':
      return snippet.description ?? '';
    case 'fragment':
      return snippet.fragments[hit.fragment]?.content ?? '';
    case 'context':
      return snippet.context ?? '';
  }
}

export function entryFor(snippet: Snippet, hit: Hit, query: string): SnippetListEntry {
  const text = sourceText(snippet, hit);
  if (hit.matchedIn !== 'fragment') {
    return { snippet, matchedIn: hit.matchedIn, matchedText: matchExcerpt(text, query) };
  }
  const fragment = snippet.fragments[hit.fragment]!;
  return {
    snippet,
    matchedIn: 'fragment',
    matchedText: matchExcerpt(text, query, FRAGMENT_EXCERPT_LENGTH, true),
    matchedFragment: { title: fragment.title ?? '', content: text },
  };
}

/**
 * The same entry, but its excerpt is only cut when a row reads it: a search over thousands of
 * hits then renders just the rows on screen.
 */
class LazyEntry implements SnippetListEntry {
  private excerpt: SnippetListEntry | null = null;
  constructor(
    readonly snippet: Snippet,
    private readonly hit: Hit,
    private readonly query: string,
  ) {}
  get matchedIn(): MatchedIn {
    return this.hit.matchedIn;
  }
  private get full(): SnippetListEntry {
    return (this.excerpt ??= entryFor(this.snippet, this.hit, this.query));
  }
  get matchedText(): string | undefined {
    return this.full.matchedText;
  }
  get matchedFragment(): SnippetListEntry['matchedFragment'] {
    return this.full.matchedFragment;
  }
}

/**
 * Each field lower-cased and tested in order; the first hit decides. This is the search itself;
 * the kept texts below only make it cheaper.
 */
export function plainHit(snippet: Snippet, lowerQuery: string): Hit | null {
  const has = (text: string | null | undefined) => (text ?? '').toLowerCase().includes(lowerQuery);
  if (has(snippet.title)) return { matchedIn: 'title', fragment: -1 };
  if (has(snippet.description)) return { matchedIn: 'description', fragment: -1 };
  const fragment = snippet.fragments.findIndex((f) => has(f.content));
  if (fragment !== -1) return { matchedIn: 'fragment', fragment };
  if (has(snippet.context)) return { matchedIn: 'context', fragment: -1 };
  return null;
}

// ---- The same search with each snippet's lower-cased text kept between keystrokes.

// Joins the lower-cased fields; a match that spans it belongs to no field and is skipped.
const SEPARATOR = '\u0000';

interface SearchText {
  /** title, description, each fragment's content, context: lower-cased, in that order. */
  joined: string;
  /** End offset of each field in `joined`, in the same order. */
  ends: number[];
  /** The hashed 1-, 2- and 3-character pieces of `joined`, one bit each (see `gramBits`). */
  grams: Uint32Array;
}

// ---- A snippet whose text lacks one of the query's pieces cannot hold the query: most of the
// library is ruled out by a few bit tests, and only the rest is searched through.

const GRAM_BITS = 8192;

function bitOf(hash: number): number {
  const mixed = Math.imul(hash ^ (hash >>> 15), 0x2c1b3c6d);
  return (mixed ^ (mixed >>> 12)) & (GRAM_BITS - 1);
}

// Code units are 16 bits, so each piece's input is unique to it; the seeds keep lengths apart.
const gram1 = (a: number) => bitOf(Math.imul(a ^ 0x9e3779b1, 0x85ebca6b));
const gram2 = (a: number, b: number) => bitOf(Math.imul(((a << 16) | b) ^ 0x7f4a7c15, 0x85ebca6b));
const gram3 = (a: number, b: number, c: number) =>
  bitOf(Math.imul(Math.imul(((a << 16) | b) ^ 0x3c6ef372, 0x85ebca6b) ^ c, 0xcc9e2d51));

function gramBits(text: string): Uint32Array {
  const bits = new Uint32Array(GRAM_BITS / 32);
  const set = (bit: number) => (bits[bit >>> 5]! |= 1 << (bit & 31));
  for (let at = 0; at < text.length; at += 1) {
    const a = text.charCodeAt(at);
    set(gram1(a));
    if (at + 1 >= text.length) break;
    const b = text.charCodeAt(at + 1);
    set(gram2(a, b));
    if (at + 2 < text.length) set(gram3(a, b, text.charCodeAt(at + 2)));
  }
  return bits;
}

/** The bits a text holding `lowerQuery` must have: its 3-character pieces, or itself if shorter. */
function queryBits(lowerQuery: string): number[] {
  const code = (at: number) => lowerQuery.charCodeAt(at);
  if (lowerQuery.length === 1) return [gram1(code(0))];
  if (lowerQuery.length === 2) return [gram2(code(0), code(1))];
  const bits = new Set<number>();
  for (let at = 0; at + 3 <= lowerQuery.length; at += 1)
    bits.add(gram3(code(at), code(at + 1), code(at + 2)));
  return [...bits];
}

function mayHold(grams: Uint32Array, bits: readonly number[]): boolean {
  for (const bit of bits) if (!(grams[bit >>> 5]! & (1 << (bit & 31)))) return false;
  return true;
}

const searchTexts = new WeakMap<Snippet, SearchText>();

function buildSearchText(snippet: Snippet): SearchText {
  const fields = [
    snippet.title ?? '',
    snippet.description ?? '',
    ...snippet.fragments.map((fragment) => fragment.content ?? ''),
    snippet.context ?? '',
  ].map((field) => field.toLowerCase());
  const ends: number[] = [];
  let offset = 0;
  for (const field of fields) {
    offset += field.length;
    ends.push(offset);
    offset += SEPARATOR.length;
  }
  const joined = fields.join(SEPARATOR);
  return { joined, ends, grams: gramBits(joined) };
}

function searchTextOf(snippet: Snippet): SearchText {
  let text = searchTexts.get(snippet);
  if (!text) {
    text = buildSearchText(snippet);
    searchTexts.set(snippet, text);
  }
  return text;
}

/** Whether the lower-cased text of this snippet has been prepared already. */
export function hasSearchText(snippet: Snippet): boolean {
  return searchTexts.has(snippet);
}

export function prepareSearchText(snippet: Snippet): void {
  searchTextOf(snippet);
}

/**
 * Fields lie in `joined` in the order the search tests them, so the field holding the earliest
 * occurrence that lies wholly inside one field is the first field that contains the query.
 */
function indexedHit(
  snippet: Snippet,
  { joined, ends, grams }: SearchText,
  lowerQuery: string,
  bits: readonly number[],
): Hit | null {
  if (!mayHold(grams, bits)) return null;
  let field = 0;
  for (let at = joined.indexOf(lowerQuery); at !== -1; at = joined.indexOf(lowerQuery, at + 1)) {
    while (at > ends[field]!) field += 1;
    if (at + lowerQuery.length > ends[field]!) continue;
    const fragmentCount = snippet.fragments.length;
    if (field === 0) return { matchedIn: 'title', fragment: -1 };
    if (field === 1) return { matchedIn: 'description', fragment: -1 };
    if (field < 2 + fragmentCount) return { matchedIn: 'fragment', fragment: field - 2 };
    return { matchedIn: 'context', fragment: -1 };
  }
  return null;
}

const REMEMBERED_QUERIES = 32;

/**
 * The list's search, giving the same rows as `searchSnippets`. A longer query that contains an
 * earlier one can only match snippets the earlier one matched, so typing on narrows the last
 * result instead of scanning the library again; going back to an earlier text reuses its result.
 */
export class SnippetSearch {
  private list: readonly Snippet[] | null = null;
  private hitsByQuery = new Map<string, Snippet[]>();

  run(list: readonly Snippet[], query: string): SnippetListEntry[] {
    if (!query) return list.map((snippet) => ({ snippet }));
    if (list !== this.list) {
      this.list = list;
      this.hitsByQuery.clear();
    }
    const lowerQuery = query.toLowerCase();
    const bits = queryBits(lowerQuery);
    const entries: SnippetListEntry[] = [];
    const hits: Snippet[] = [];
    for (const snippet of this.candidates(lowerQuery)) {
      // A text not prepared yet (a list just arrived) is searched as it stands: preparing it
      // costs more than one search, and the preparation in the background catches up.
      const text = searchTexts.get(snippet);
      const hit = text
        ? indexedHit(snippet, text, lowerQuery, bits)
        : plainHit(snippet, lowerQuery);
      if (!hit) continue;
      hits.push(snippet);
      entries.push(new LazyEntry(snippet, hit, query));
    }
    this.remember(lowerQuery, hits);
    return entries;
  }

  private candidates(lowerQuery: string): readonly Snippet[] {
    let best: Snippet[] | null = null;
    for (const [earlier, hits] of this.hitsByQuery) {
      if (lowerQuery.includes(earlier) && (!best || hits.length < best.length)) best = hits;
    }
    return best ?? this.list ?? [];
  }

  private remember(lowerQuery: string, hits: Snippet[]): void {
    this.hitsByQuery.delete(lowerQuery);
    this.hitsByQuery.set(lowerQuery, hits);
    if (this.hitsByQuery.size > REMEMBERED_QUERIES) {
      this.hitsByQuery.delete(this.hitsByQuery.keys().next().value!);
    }
  }
}
