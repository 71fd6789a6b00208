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
 * A found row. Its excerpt is only cut when a row reads it: a search over thousands of hits
 * then renders just the rows on screen. It also notes where its query first matched: in which
 * kept texts (none for a record searched as it stood), which field of them and where in it.
 */
class FoundEntry implements SnippetListEntry, Hit {
  private excerpt: SnippetListEntry | null = null;
  constructor(
    readonly snippet: Snippet,
    readonly matchedIn: MatchedIn,
    /** Index into the snippet's fragments for a fragment hit. */
    readonly fragment: number,
    private readonly query: string,
    readonly kept: Kept | null,
    readonly field: number,
    readonly at: number,
  ) {}
  private get full(): SnippetListEntry {
    return (this.excerpt ??= entryFor(this.snippet, this, this.query));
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

// A snippet's words (title, description, context) and its code (the fragments) are indexed in
// two slots of their own: a query whose pieces are spread over the two, as a title's words often
// are over code, is ruled out in each without reading the code.
const wordsSlot = (slot: number) => 2 * slot;
const codeSlot = (slot: number) => 2 * slot + 1;
const wordFields = (fields: readonly string[]) => [fields[0]!, fields[1]!, fields.at(-1)!];
const codeFields = (fields: readonly string[]) => fields.slice(2, -1);
const isCodeField = (fields: readonly string[], field: number) =>
  field >= 2 && field < fields.length - 1;

/** Kept fields are title, description, the fragments, context: a field's place names the hit. */
function matchedInField(fields: readonly string[], field: number): MatchedIn {
  if (field === 0) return 'title';
  if (field === 1) return 'description';
  return field === fields.length - 1 ? 'context' : 'fragment';
}

/** The place in the kept fields of a plain hit's field. */
function fieldOfHit(snippet: Snippet, hit: Hit): number {
  switch (hit.matchedIn) {
    case 'title':
      return 0;
    case 'description':
      return 1;
    case 'fragment':
      return 2 + hit.fragment;
    case 'context':
      return 2 + snippet.fragments.length;
  }
}

/**
 * What one query found, in list order. A query containing this one matches none of the other
 * snippets, and in these nowhere before the field of the first match, nor before its position
 * less the new query's own offset of this one: narrowing starts each text search there.
 */
interface Found {
  query: string;
  lowerQuery: string;
  entries: FoundEntry[];
}

const REMEMBERED_QUERIES = 32;

/**
 * The list's search, giving the same rows as `searchSnippets`. A longer query that contains an
 * earlier one can only match snippets the earlier one matched, from where the earlier one first
 * matched on, so typing on narrows the last result instead of scanning the library again; going
 * back to an earlier text gives its result again. Snippets it has prepared (`prepare`) are kept,
 * by id, with their lower-cased fields in an index of their pieces for as long as it lives; a
 * record it has not prepared (a list just arrived) is searched as it stands.
 */
export class SnippetSearch {
  private list: readonly Snippet[] | null = null;
  /** The list's records' kept texts by their place in it, so a scan of it looks none up. */
  private keptInList: (Kept | undefined)[] = [];
  private unfiltered: SnippetListEntry[] = [];
  private foundByQuery = new Map<string, Found>();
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
        this.index.remove(wordsSlot(slot), wordFields(kept.fields));
        this.index.remove(codeSlot(slot), codeFields(kept.fields));
        kept.current = false;
      }
      this.index.add(wordsSlot(slot), wordFields(fields));
      this.index.add(codeSlot(slot), codeFields(fields));
      kept = { slot, current: true, fields };
      this.keptById.set(snippet.id, kept);
    }
    this.keptByRecord.set(snippet, kept);
  }

  /**
   * The list's rows for `query`. The same list and query give the same array again, so a row
   * list drawn from it need not be laid out anew.
   */
  run(list: readonly Snippet[], query: string): SnippetListEntry[] {
    if (list !== this.list) {
      this.list = list;
      this.keptInList = [];
      this.unfiltered = [];
      this.foundByQuery.clear();
    }
    if (!query) {
      if (this.unfiltered.length !== list.length)
        this.unfiltered = list.map((snippet) => ({ snippet }));
      return this.unfiltered;
    }
    const lowerQuery = query.toLowerCase();
    const same = this.foundByQuery.get(lowerQuery);
    if (same?.query === query) {
      this.remember(lowerQuery, same);
      return same.entries;
    }
    const entries: FoundEntry[] = [];
    const candidates = this.index.candidates(lowerQuery);
    // Either from an earlier result's first matches on, or the whole list from its start.
    const earlier = this.narrowest(lowerQuery);
    const count = earlier ? earlier.entries.length : list.length;
    const shift = earlier ? lowerQuery.indexOf(earlier.lowerQuery) : 0;
    for (let i = 0; i < count; i += 1) {
      const before = earlier?.entries[i];
      const snippet = before ? before.snippet : list[i]!;
      const kept = before ? this.keptOfEntry(before) : this.keptOfListRecord(i);
      if (!kept?.current) {
        const hit = plainHit(snippet, lowerQuery);
        if (hit) {
          const field = fieldOfHit(snippet, hit);
          entries.push(new FoundEntry(snippet, hit.matchedIn, hit.fragment, query, null, field, 0));
        }
        continue;
      }
      const inWords = hasSlot(candidates, wordsSlot(kept.slot));
      const inCode = hasSlot(candidates, codeSlot(kept.slot));
      if (!inWords && !inCode) continue;
      const fields = kept.fields;
      let field = before ? before.field : 0;
      // A position is only known in the very texts it was found in.
      let from = before && kept === before.kept ? Math.max(0, before.at - shift) : 0;
      for (; field < fields.length; field += 1, from = 0) {
        if (!(isCodeField(fields, field) ? inCode : inWords)) continue;
        const text = fields[field]!;
        // Typing on mostly extends the match where it was: nothing before it can match.
        const at = text.startsWith(lowerQuery, from) ? from : text.indexOf(lowerQuery, from);
        if (at === -1) continue;
        const matchedIn = matchedInField(fields, field);
        entries.push(new FoundEntry(snippet, matchedIn, field - 2, query, kept, field, at));
        break;
      }
    }
    const found = { query, lowerQuery, entries };
    this.remember(lowerQuery, found);
    return found.entries;
  }

  private keptOfEntry(entry: FoundEntry): Kept | undefined {
    return entry.kept?.current ? entry.kept : this.keptByRecord.get(entry.snippet);
  }

  private keptOfListRecord(index: number): Kept | undefined {
    const known = this.keptInList[index];
    if (known?.current) return known;
    return (this.keptInList[index] = this.keptByRecord.get(this.list![index]!));
  }

  /** The smallest earlier result whose query the new one contains. */
  private narrowest(lowerQuery: string): Found | null {
    let best: Found | null = null;
    for (const [earlier, found] of this.foundByQuery) {
      if (lowerQuery.includes(earlier) && (!best || found.entries.length < best.entries.length))
        best = found;
    }
    return best;
  }

  private remember(lowerQuery: string, found: Found): void {
    this.foundByQuery.delete(lowerQuery);
    this.foundByQuery.set(lowerQuery, found);
    if (this.foundByQuery.size > REMEMBERED_QUERIES) {
      this.foundByQuery.delete(this.foundByQuery.keys().next().value!);
    }
  }
}
