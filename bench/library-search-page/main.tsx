// Benchmark page: the real snippet list panel over an in-memory library, driven from
// bench/library-search.ts through window.__librarySearchBench. The database is a stand-in that answers the
// library statements from memory, so the figures are the list's own: search, rows and rendering.
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { type QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createRoot } from 'react-dom/client';
import { MemoryRouter } from 'react-router';
import {
  BY_STATUS_FILTER,
  FAVORITES_FILTER,
  filterStatement,
  MAIN_LIST_FILTER,
  recordsStatement,
  SHARED_FILTER,
  type SnippetFilter,
} from '@/data/snippetStatement';
import type { Snippet, SnippetStatementRow } from '@/data/snippetTypes';
import { SidebarProvider } from '@/kit/SidebarProvider';
import { SnippetListPanel } from '@/library/SnippetListPanel';
import { SnippetSearch, type SnippetListEntry } from '@/library/snippetSearch';
import { PowerSyncContext } from '@/store/powerSyncContext';
import { toSnippet } from '@/data/toSnippet';
import './page.css';
import { watchMainThread } from '../support/mainThreadWatch';

// The page is also built from earlier trees, where these two lived elsewhere: take whichever the
// tree has.
const queryClientModules = import.meta.glob<{ createQueryClient: () => QueryClient }>(
  ['../../web/app/queryClient.ts', '../../web/shell/queryClient.ts'],
  { eager: true },
);
const createQueryClient = Object.values(queryClientModules)[0]!.createQueryClient;
type Search = (list: readonly Snippet[], query: string) => SnippetListEntry[];
const searchModule = Object.values(
  import.meta.glob<{ prepareSearchText?: (snippet: Snippet) => void }>(
    '../../web/library/snippetSearch.ts',
    { eager: true },
  ),
)[0]!;
const referenceModules = import.meta.glob<{ searchSnippets?: Search }>(
  ['../../web/library/testSupport/referenceSearch.ts', '../../web/library/snippetSearch.ts'],
  { eager: true },
);
const searchSnippets = Object.values(referenceModules).find(
  (m) => m.searchSnippets,
)!.searchSnippets!;

let rows: SnippetStatementRow[] = [];
// The library's fragments as the fragments table holds them (column names as stored), and as
// the sync layer stores them (id and JSON text), made once so the answers cost the page nothing.
let fragmentRows: Record<string, unknown>[] = [];
let storedFragments: { id: unknown; data: string }[] = [];

function hex(length: number): string {
  const bytes = new Uint8Array(length / 2);
  crypto.getRandomValues(bytes);
  let text = '';
  for (const byte of bytes) text += byte.toString(16).padStart(2, '0');
  return text.toUpperCase();
}

const WORDS = ['const', 'function', 'docker', 'kubectl', 'select', 'import', 'return', 'await'];

/** A library of `count` snippets with three fragments of about 2 KB each. */
function makeLibrary(count: number): void {
  rows = [];
  fragmentRows = [];
  for (let n = 0; n < count; n += 1) {
    const fragments = [0, 1, 2].map((position) => ({
      id: `fragment-${n}-${position}`,
      snippetId: `snippet-${n}`,
      title: `Part ${position}`,
      // Mostly random text, with a few real words and line feeds as code has.
      content: Array.from(
        { length: 32 },
        (_, line) => `${WORDS[(n + line + position) % WORDS.length]} ${hex(56)}`,
      ).join('\n'),
      language: 'typescript',
      orderIndex: position,
      createdAt: null,
      updatedAt: null,
    }));
    for (const fragment of fragments)
      fragmentRows.push({
        id: fragment.id,
        snippet_id: fragment.snippetId,
        title: fragment.title,
        content: fragment.content,
        language: fragment.language,
        order_index: fragment.orderIndex,
        created_at: null,
        updated_at: null,
      });
    const updated = new Date(Date.UTC(2024, 0, 1) + (count - n) * 60_000).toISOString();
    rows.push({
      id: `snippet-${n}`,
      title: `Snippet ${n}`,
      description: `What snippet ${n} does`,
      folder_id: null,
      tags: '[]',
      fragments: JSON.stringify(fragments),
      context: n % 10 === 0 ? `Context of snippet ${n}` : null,
      created_at: updated,
      updated_at: updated,
      user_id: 'bench-user',
      status: 'active',
      is_favorite: n % 50 === 0 ? 1 : 0,
      is_shared: n % 100 === 0 ? 1 : 0,
    });
  }
  storedFragments = fragmentRows.map(({ id, ...columns }) => ({
    id,
    data: JSON.stringify(columns),
  }));
}

const LISTS: [SnippetFilter, (row: SnippetStatementRow, parameters: unknown[]) => boolean][] = [
  [MAIN_LIST_FILTER, (row) => row.status !== 'trash'],
  [FAVORITES_FILTER, (row) => row.is_favorite === 1],
  [SHARED_FILTER, (row) => row.is_shared === 1],
  [BY_STATUS_FILTER, (row, parameters) => row.status === parameters[0]],
];

/**
 * Each list's statement, whole or first without its fragments, answered from memory; and the
 * fragments a list's rows are joined with in the page, in the forms newer trees read them.
 */
function answer(sql: string, parameters: unknown[] = []): unknown[] {
  for (const [filter, keep] of LISTS) {
    if (sql === filterStatement(filter)) return rows.filter((row) => keep(row, parameters));
    if (sql === recordsStatement(filter))
      return rows
        .filter((row) => keep(row, parameters))
        .map((row) => ({ ...row, fragments: null }));
  }
  if (sql.startsWith('SELECT count(*) AS snippets FROM snippets'))
    return [{ snippets: rows.length }];
  if (sql.includes('FROM ps_data__fragments')) return storedFragments;
  if (/^SELECT id, snippet_id, .* FROM fragments/.test(sql)) {
    if (!sql.includes('json_each')) return fragmentRows;
    const ids = new Set(JSON.parse(String(parameters[0])) as string[]);
    return fragmentRows.filter((row) => ids.has(row.snippet_id as string));
  }
  return [];
}

// The lists' change feed sets up its triggers and drains them inside a write lock; nothing
// changes here, so every statement of it answers "nothing".
const quietTransaction = {
  execute: async () => ({ rowsAffected: 0 }),
  // The trigger count names every trigger it looks for: all of them are there; nothing is logged.
  get: async (_sql: string, parameters: unknown[] = []) => ({
    triggers: parameters.length,
    last: null,
  }),
  getAll: async () => [],
};

const answerAsync = async (sql: string, parameters?: unknown[]) => answer(sql, parameters);

const database = {
  // The change feed names its cross-tab channel after the database; the live queries listen on
  // it for changes from the moment they are made.
  database: { name: 'library-search-bench', registerListener: () => () => {} },
  getAll: answerAsync,
  readLock: async (work: (reader: { getAll: typeof answerAsync }) => Promise<unknown>) =>
    work({ getAll: answerAsync }),
  waitForReady: async () => {},
  writeLock: async (work: (tx: typeof quietTransaction) => Promise<unknown>) =>
    work(quietTransaction),
  resolveTables: async () => [],
  registerListener: () => () => {},
  onChange: () => () => {},
} as unknown as AbstractPowerSyncDatabase;

const nextFrame = () =>
  new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
const nextTurn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const shownRows = () => document.querySelectorAll('.snippet-list-item').length;

let root: ReturnType<typeof createRoot> | null = null;

async function mount(count: number) {
  root?.unmount();
  makeLibrary(count);
  const started = performance.now();
  root = createRoot(document.getElementById('root')!);
  root.render(
    <QueryClientProvider client={createQueryClient()}>
      <PowerSyncContext.Provider value={database}>
        <MemoryRouter initialEntries={['/app']}>
          <SidebarProvider defaultOpen={false}>
            <div style={{ height: 800, width: 420 }}>
              <SnippetListPanel />
            </div>
          </SidebarProvider>
        </MemoryRouter>
      </PowerSyncContext.Provider>
    </QueryClientProvider>,
  );
  while (shownRows() === 0) await sleep(1);
  const firstRenderMs = performance.now() - started;
  // Let the background preparation of the search texts finish: it works in slices of several
  // milliseconds, so a turn of the event loop that waits that long means it is still at work (a
  // message, unlike a timer, is not held back by the browser's timer clamping).
  let idleSince = performance.now();
  const waitUntil = idleSince + 60_000;
  while (performance.now() - idleSince < 500 && performance.now() < waitUntil) {
    const before = performance.now();
    await nextTurn();
    if (performance.now() - before > 6) idleSince = performance.now();
  }
  const prepared = performance.now() < waitUntil;
  return { firstRenderMs, rowsInDocument: shownRows(), prepared };
}

function field(): HTMLInputElement {
  return document.querySelector('input[aria-label="Search snippets"]')!;
}

function setSearch(text: string) {
  const input = field();
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setter.call(input, text);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

/** Types the query one character at a time, `gapMs` apart, timing each keystroke. */
async function typeQuery(query: string, gapMs: number) {
  setSearch('');
  await sleep(300);
  const watcher = watchMainThread();
  const keystrokes: { text: string; renderMs: number; frameMs: number; rows: number }[] = [];
  for (let length = 1; length <= query.length; length += 1) {
    const text = query.slice(0, length);
    const started = performance.now();
    setSearch(text);
    // React renders a discrete input update before the event returns; reading layout makes the
    // browser lay the new rows out too.
    void document.getElementById('root')!.getBoundingClientRect().height;
    const rendered = performance.now();
    const frame = await nextFrame();
    keystrokes.push({
      text,
      renderMs: rendered - started,
      frameMs: frame - started,
      rows: shownRows(),
    });
    await sleep(gapMs);
  }
  return { keystrokes, longestBlockMs: watcher.stop().longestGapMs };
}

/** Prepares the texts as the list does: by the search itself, or in the earlier trees by module. */
function prepareAll(search: SnippetSearch, snippets: readonly Snippet[]) {
  const prepare = (search as { prepare?: (snippet: Snippet) => void }).prepare?.bind(search);
  for (const snippet of snippets) (prepare ?? searchModule.prepareSearchText)?.(snippet);
}

/**
 * Types `query` into the list's search alone, over prepared texts, timing each key; and whether
 * it gives exactly the rows of the plain algorithm for every prefix.
 */
let checked: { of: SnippetStatementRow[]; snippets: Snippet[]; search: SnippetSearch } | null =
  null;

function checkIdentical(query: string) {
  // One search over the library for all queries, as the panel keeps one while typing.
  if (checked?.of !== rows) {
    const snippets = rows.map(toSnippet);
    const search = new SnippetSearch();
    prepareAll(search, snippets);
    checked = { of: rows, snippets, search };
  }
  const { snippets, search } = checked;
  const searchMs: number[] = [];
  let verdict = 'identical';
  for (let length = 1; length <= query.length; length += 1) {
    const text = query.slice(0, length);
    const started = performance.now();
    const fast = search.run(snippets, text);
    searchMs.push(performance.now() - started);
    const plain = searchSnippets(snippets, text);
    if (verdict !== 'identical') continue;
    if (fast.length !== plain.length)
      verdict = `${text}: ${fast.length} rows, plain ${plain.length}`;
    const differs = fast.findIndex((a, i) => {
      const b = plain[i]!;
      return (
        a.snippet.id !== b.snippet.id ||
        a.matchedIn !== b.matchedIn ||
        a.matchedText !== b.matchedText
      );
    });
    if (verdict === 'identical' && differs !== -1) verdict = `${text}: row ${differs} differs`;
  }
  return { verdict, searchMs };
}

declare global {
  var __librarySearchBench: {
    mount: typeof mount;
    typeQuery: typeof typeQuery;
    checkIdentical: typeof checkIdentical;
  };
}

globalThis.__librarySearchBench = {
  mount,
  typeQuery,
  checkIdentical,
};
