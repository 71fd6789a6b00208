// Benchmark page: the app's own local database (engine in the page), live queries and hooks,
// driven from bench/snippet-list.ts through window.__bench. The same page is built against the
// baseline sources and the current ones, so it uses only what both offer.
// First, so it sees the engine's WebAssembly memory created.
import './wasmMemory';
import { QueryClientProvider } from '@tanstack/react-query';
import { useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import type { Snippet } from '@/data/snippetTypes';
import { useSnippets, type UseSnippetsResult } from '@/data/useSnippets';
import { createQueryClient } from '@/app/queryClient';
import { PowerSyncContext } from '@/store/powerSyncContext';
import { watchMainThread } from '../support/mainThreadWatch';
import { seedTo } from './seedLibrary';
import {
  measureBreakdown,
  measureColdSplit,
  measureList,
  measureThreshold,
  storage,
} from './statementMeasures';
import { database, sleep, statementLog } from './timedDatabase';

const queryClient = createQueryClient();

let library: UseSnippetsResult | null = null;
let onListCommitted: ((snippets: Snippet[]) => void) | null = null;

/** The lists the list screen keeps live at once: main, favourites, shared, trash, a folder, a tag. */
function Probe() {
  const result = useSnippets();
  const trash = result.getSnippetsByStatus('trash');
  const folder = result.getSnippetsByFolder('folder-1');
  const tag = result.getSnippetsByTags(['tag-1']);
  useEffect(() => {
    library = result;
  });
  useEffect(() => {
    onListCommitted?.(result.snippets);
  }, [result.snippets]);
  return (
    <div id="count">
      {result.snippets.length} {trash.data?.length} {folder.data?.length} {tag.data?.length}
    </div>
  );
}

const pageParameters = new URLSearchParams(location.search);
let mounted = false;
let firstListAt: number | null = null;
// When the committed list first carried its fragments (every benchmark snippet has three).
let firstContentAt: number | null = null;

function mount() {
  if (mounted) return;
  mounted = true;
  createRoot(document.getElementById('root')!).render(
    <QueryClientProvider client={queryClient}>
      <PowerSyncContext.Provider value={database}>
        <Probe />
      </PowerSyncContext.Provider>
    </QueryClientProvider>,
  );
}

// "?mount=<n>": the list mounts as the page loads, as the app's does, and the time from the
// navigation to the committed list of n snippets is kept.
const expectedOnLoad = Number(pageParameters.get('mount') ?? 0);
if (expectedOnLoad > 0) {
  onListCommitted = (snippets) => {
    if (snippets.length !== expectedOnLoad) return;
    firstListAt ??= performance.now();
    if (firstContentAt === null && snippets.every((snippet) => snippet.fragments.length > 0))
      firstContentAt = performance.now();
  };
  mount();
}

async function mountList(expected: number): Promise<number> {
  const started = performance.now();
  const seen = new Promise<void>((resolve) => {
    onListCommitted = (snippets) => {
      if (snippets.length === expected) resolve();
    };
  });
  mount();
  await seen;
  return performance.now() - started;
}

async function firstListAfterLoad(): Promise<number> {
  while (firstListAt === null) await sleep(20);
  return firstListAt;
}

async function firstContentAfterLoad(): Promise<number> {
  while (firstContentAt === null) await sleep(20);
  return firstContentAt;
}

async function waitUntilIdle(quietMs: number) {
  let quietSince = performance.now();
  while (performance.now() - quietSince < quietMs) {
    await sleep(10);
    if (queryClient.isFetching() > 0) quietSince = performance.now();
  }
}

/** One fragment edit through the hook, until the refreshed main list is committed, and after. */
async function measureUpdate(round: number) {
  if (!library) throw new Error('list not mounted');
  await waitUntilIdle(1000);
  const target = library.snippets[0]!;
  const fragment = target.fragments[1]!;
  const content = `edited ${round} ${'y'.repeat(2000)}`;
  statementLog.length = 0;
  const watcher = watchMainThread();
  const started = performance.now();
  const refreshed = new Promise<number>((resolve) => {
    onListCommitted = (snippets) => {
      if (snippets[0]?.fragments[1]?.content === content) resolve(performance.now());
    };
  });
  library.updateFragment.mutate({ id: fragment.id, snippetId: target.id, content });
  const refreshedAt = await refreshed;
  await waitUntilIdle(300);
  const settledAt = performance.now() - 300;
  const thread = watcher.stop();
  const reads = statementLog.filter((run) => run.label !== 'explain' && run.label !== 'write');
  return {
    refreshMs: refreshedAt - started,
    settledMs: settledAt - started,
    writeMs: statementLog.find((run) => run.label === 'write')?.ms ?? 0,
    ...thread,
    statements: reads.map((run) => ({
      label: run.label,
      atMs: Math.round(run.startedAt - started),
      ms: Math.round(run.ms),
      rows: run.rows,
    })),
  };
}

declare global {
  var __bench: {
    seedTo: typeof seedTo;
    measureList: typeof measureList;
    mountList: typeof mountList;
    firstListAfterLoad: typeof firstListAfterLoad;
    firstContentAfterLoad: typeof firstContentAfterLoad;
    measureUpdate: typeof measureUpdate;
    measureBreakdown: typeof measureBreakdown;
    measureThreshold: typeof measureThreshold;
    measureColdSplit: typeof measureColdSplit;
    storage: typeof storage;
    memoryMB: () => number | null;
  };
}

globalThis.__bench = {
  seedTo,
  measureList,
  mountList,
  firstListAfterLoad,
  firstContentAfterLoad,
  measureUpdate,
  measureBreakdown,
  measureThreshold,
  measureColdSplit,
  storage,
  memoryMB: () => {
    const memory = (performance as unknown as { memory?: { usedJSHeapSize: number } }).memory;
    return memory ? memory.usedJSHeapSize / 1e6 : null;
  },
};
