import type { Snippet } from '@/data/snippetTypes';
import { GramIndex } from './gramIndex';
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

// ---- The same search over kept, lower-cased fields and an index of their pieces.

interface Kept {
  slot: number;
  /** False once the snippet's texts changed and were kept anew. */
  current: boolean;
  /** title, description, each fragment's content, context: lower-cased, in that order. */
  fields: string[];
}

/** A field already in lower case is kept as it is, not copied. */
function lowerFields(snippet: Snippet): string[] {
  return [
    snippet.title ?? '',
    snippet.description ?? '',
    ...snippet.fragments.map((fragment) => fragment.content ?? ''),
    snippet.context ?? '',
  ].map((field) => {
    const lower = field.toLowerCase();
    return lower === field ? field : lower;
  });
}

const sameFields = (a: readonly string[], b: readonly string[]) =>
  a.length === b.length && a.every((field, index) => field === b[index]);

const hasSlot = (bits: Uint32Array, slot: number) =>
  ((bits[slot >>> 5] ?? 0) & (1 << (slot & 31))) !== 0;

function keptHit(snippet: Snippet, fields: readonly string[], lowerQuery: string): Hit | null {
  const field = fields.findIndex((text) => text.includes(lowerQuery));
  if (field === -1) return null;
  if (field === 0) return { matchedIn: 'title', fragment: -1 };
  if (field === 1) return { matchedIn: 'description', fragment: -1 };
  if (field < 2 + snippet.fragments.length) return { matchedIn: 'fragment', fragment: field - 2 };
  return { matchedIn: 'context', fragment: -1 };
}

const REMEMBERED_QUERIES = 32;

/**
 * The list's search, giving the same rows as `searchSnippets`. A longer query that contains an
 * earlier one can only match snippets the earlier one matched, so typing on narrows the last
 * result instead of scanning the library again; going back to an earlier text reuses its result.
 * Snippets it has prepared (`prepare`) are kept, by id, with their lower-cased fields in an index
 * of their pieces for as long as it lives; a record it has not prepared (a list just arrived) is
 * searched as it stands.
 */
export class SnippetSearch {
  private list: readonly Snippet[] | null = null;
  private hitsByQuery = new Map<string, Snippet[]>();
  private keptById = new Map<string, Kept>();
  private keptByRecord = new WeakMap<Snippet, Kept>();
  private index = new GramIndex();

  /** Whether `snippet`, this very record, is kept and indexed. */
  isPrepared(snippet: Snippet): boolean {
    return this.keptByRecord.get(snippet)?.current === true;
  }

  /** Keeps and indexes `snippet`'s texts; a record with the same texts shares what is kept. */
  prepare(snippet: Snippet): void {
    if (this.isPrepared(snippet)) return;
    const fields = lowerFields(snippet);
    let kept = this.keptById.get(snippet.id);
    if (!kept || !sameFields(kept.fields, fields)) {
      const slot = kept ? kept.slot : this.keptById.size;
      if (kept) {
        this.index.remove(slot, kept.fields);
        kept.current = false;
      }
      this.index.add(slot, fields);
      kept = { slot, current: true, fields };
      this.keptById.set(snippet.id, kept);
    }
    this.keptByRecord.set(snippet, kept);
  }

  run(list: readonly Snippet[], query: string): SnippetListEntry[] {
    if (!query) return list.map((snippet) => ({ snippet }));
    if (list !== this.list) {
      this.list = list;
      this.hitsByQuery.clear();
    }
    const lowerQuery = query.toLowerCase();
    const candidates = this.index.candidates(lowerQuery);
    const entries: SnippetListEntry[] = [];
    const hits: Snippet[] = [];
    for (const snippet of this.candidates(lowerQuery)) {
      const kept = this.keptByRecord.get(snippet);
      let hit: Hit | null;
      if (kept?.current) {
        if (!hasSlot(candidates, kept.slot)) continue;
        hit = keptHit(snippet, kept.fields, lowerQuery);
      } else {
        hit = plainHit(snippet, lowerQuery);
      }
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
