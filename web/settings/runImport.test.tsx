import { waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  clearQueue,
  insertRow,
  openLibraryHarness,
  OWNER_ID,
  type LibraryHarness,
} from '@/data/testSupport/libraryHarness';
import { useSnippets } from '@/data/useSnippets';
import { useFolders } from '@/data/useFolders';
import { exportFileName, serializeExport, toExportedSnippets } from './exportedSnippet';
import { readImportFile, type ImportRecord } from './importRecords';
import { runImport, type ImportProgress } from './runImport';
import { importLanguageRules as rules } from './importLanguageRules';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
// Opening databases and driving the dialog slow down a lot on a loaded machine.
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

const ISO_UTC_MS = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/;

let harness: LibraryHarness;

beforeEach(async () => {
  vi.clearAllMocks();
  harness = await openLibraryHarness();
});

afterEach(async () => {
  await harness.close();
});

function records(value: unknown): ImportRecord[] {
  return readImportFile(JSON.stringify(value), 'tavrin', rules);
}

async function importInto(
  list: ImportRecord[],
  options: { cancelWhen?: (progress: ImportProgress) => boolean } = {},
) {
  const db = harness.db.database;
  const existingTags = await db.getAll<{ id: string; name: string }>('SELECT id, name FROM tags');
  const existingFolders = await db.getAll<{ id: string; name: string }>(
    'SELECT id, name FROM folders',
  );
  const progress: ImportProgress[] = [];
  let cancel = false;
  await runImport({
    records: list,
    ownerId: OWNER_ID,
    existingTags,
    existingFolders,
    execute: (sql, parameters) => db.execute(sql, parameters),
    isCancelRequested: () => cancel,
    onProgress: (step) => {
      progress.push(step);
      if (options.cancelWhen?.(step)) cancel = true;
    },
  });
  return progress;
}

const rows = <T,>(sql: string) => harness.db.database.getAll<T>(sql);

describe('runImport', () => {
  it('creates each missing tag and folder once, in the spelling first met, and reuses existing ones', async () => {
    await insertRow(harness, 'tags', {
      id: 'tag-sql',
      name: 'SQL',
      color: 'bg-blue-200',
      user_id: OWNER_ID,
    });
    await insertRow(harness, 'folders', { id: 'fold-w', name: 'WORK', user_id: OWNER_ID });
    await clearQueue(harness);
    const progress = await importInto(
      records([
        { title: 'one', tags: ['Python', 'sql'], folder: 'work' },
        { title: 'two', tags: ['python', 'Python', 'Data'], folder: 'Home' },
        { title: 'three', folder: 'home' },
      ]),
    );
    const tags = await rows<{ id: string; name: string; color: string; user_id: string }>(
      'SELECT * FROM tags ORDER BY name',
    );
    expect(tags.map((tag) => tag.name)).toEqual(['Data', 'Python', 'SQL']);
    expect(tags.every((tag) => tag.user_id === OWNER_ID && tag.color.startsWith('bg-'))).toBe(true);
    const folders = await rows<{ id: string; name: string; icon: null; parent_id: null }>(
      'SELECT * FROM folders ORDER BY name',
    );
    expect(folders.map((folder) => [folder.name, folder.icon, folder.parent_id])).toEqual([
      ['Home', null, null],
      ['WORK', null, null],
    ]);
    const home = folders.find((folder) => folder.name === 'Home')!.id;
    const python = tags.find((tag) => tag.name === 'Python')!.id;
    const data = tags.find((tag) => tag.name === 'Data')!.id;
    const snippets = await rows<{ title: string; folder_id: string; tags: string }>(
      'SELECT title, folder_id, tags FROM snippets ORDER BY created_at, title',
    );
    const byTitle = Object.fromEntries(snippets.map((snippet) => [snippet.title, snippet]));
    expect(JSON.parse(byTitle.one!.tags)).toEqual([python, 'tag-sql']);
    expect(byTitle.one!.folder_id).toBe('fold-w');
    // A name listed twice gives its id twice.
    expect(JSON.parse(byTitle.two!.tags)).toEqual([python, python, data]);
    expect(byTitle.three!.folder_id).toBe(home);
    // total = 2 new tags + 1 new folder + 3 records, counted once each.
    expect(progress.at(-1)).toEqual({ phase: 'Importing snippets...', done: 6, total: 6 });
    expect([...new Set(progress.map((step) => step.phase))]).toEqual([
      'Creating tags...',
      'Creating folders...',
      'Importing snippets...',
    ]);
  });

  it('creates new tags 200 per statement: 450 names make three upload transactions of 200, 200 and 50', async () => {
    const names = Array.from({ length: 450 }, (_, index) => `tag-${index}`);
    await importInto(records([{ title: 'many', tags: names }]));
    const queue = await harness.queue();
    const tagTransactions = new Map<number, number>();
    for (const entry of queue.filter((item) => item.type === 'tags'))
      tagTransactions.set(entry.txId, (tagTransactions.get(entry.txId) ?? 0) + 1);
    expect([...tagTransactions.values()]).toEqual([200, 200, 50]);
    // Each snippet and each fragment is its own transaction.
    expect(new Set(queue.map((entry) => entry.txId)).size).toBe(4);
  });

  it('writes snippets and fragments with their defaults, times and positions', async () => {
    await importInto(
      records([
        {
          title: 'Full',
          description: 'd',
          is_favorite: 'yes',
          created_at: '2024-07-24T09:55:00Z',
          context: 'ctx',
          fragments: [{ title: 'A', content: 'x', language: 'Python' }, { content: 'y' }],
        },
        { title: 'Bare' },
      ]),
    );
    const snippets = await rows<Record<string, unknown>>(
      'SELECT id, title, description, folder_id, tags, status, is_favorite, is_shared, created_at, updated_at, context, user_id FROM snippets',
    );
    const full = snippets.find((snippet) => snippet.title === 'Full')!;
    const bare = snippets.find((snippet) => snippet.title === 'Bare')!;
    expect(full).toMatchObject({
      description: 'd',
      folder_id: null,
      tags: '[]',
      status: 'active',
      is_favorite: 1,
      is_shared: 0,
      created_at: '2024-07-24T09:55:00Z',
      updated_at: '2024-07-24T09:55:00Z',
      context: 'ctx',
      // The backend assigns the owner of snippets.
      user_id: null,
    });
    expect(bare.created_at).toMatch(ISO_UTC_MS);
    expect(bare.updated_at).toBe(bare.created_at);
    expect(bare).toMatchObject({ description: '', context: null, is_favorite: 0 });
    const fragments = await rows<Record<string, unknown>>(
      'SELECT snippet_id, title, content, language, order_index, user_id, created_at, updated_at FROM fragments ORDER BY order_index',
    );
    expect(fragments).toEqual([
      {
        snippet_id: full.id,
        title: 'A',
        content: 'x',
        language: 'python',
        order_index: 0,
        user_id: OWNER_ID,
        created_at: '2024-07-24T09:55:00Z',
        updated_at: '2024-07-24T09:55:00Z',
      },
      {
        snippet_id: full.id,
        title: 'Fragment 2',
        content: 'y',
        language: 'plaintext',
        order_index: 1,
        user_id: OWNER_ID,
        created_at: '2024-07-24T09:55:00Z',
        updated_at: '2024-07-24T09:55:00Z',
      },
    ]);
  });

  it('stops at the next check when cancelled, leaving exactly what was written', async () => {
    const list = records(
      Array.from({ length: 10 }, (_, index) => ({
        title: `s${index}`,
        tags: [`t${index}`],
        fragments: [{ content: 'a' }, { content: 'b' }],
      })),
    );
    await expect(
      importInto(list, {
        cancelWhen: (step) => step.phase === 'Importing snippets...' && step.done === 10 + 4,
      }),
    ).rejects.toThrow('Import cancelled by user');
    const snippets = await rows<{ title: string }>('SELECT title FROM snippets ORDER BY title');
    expect(snippets.map((snippet) => snippet.title)).toEqual(['s0', 's1', 's2', 's3']);
    expect(await rows('SELECT id FROM fragments')).toHaveLength(8);
    // Tags created before the cancel stay, used or not.
    expect(await rows('SELECT id FROM tags')).toHaveLength(10);
  });

  it('adds every snippet again on a second import, but tags and folders only once', async () => {
    const list = records([{ title: 'a', tags: ['x'], folder: 'F' }]);
    await importInto(list);
    await importInto(list);
    expect(await rows('SELECT id FROM snippets')).toHaveLength(2);
    expect(await rows('SELECT id FROM tags')).toHaveLength(1);
    expect(await rows('SELECT id FROM folders')).toHaveLength(1);
  });
});

describe('export then import', () => {
  it('gives the same records back', async () => {
    const file = [
      {
        title: 'Calculate Factorial',
        description: 'Recursion',
        folder: 'Algorithms',
        tags: ['Python', 'Math'],
        is_favorite: true,
        updated_at: '2024-07-24T10:00:00.000Z',
        created_at: '2024-07-24T09:55:00.000Z',
        fragments: [
          { title: 'Main', content: 'def f(n):\n  return 1', language: 'python' },
          { title: 'Note', content: '', language: null },
        ],
        context: 'Context',
      },
      {
        title: 'Bare',
        is_favorite: false,
        updated_at: '2024-01-01T00:00:00.000Z',
        created_at: '2024-01-01T00:00:00.000Z',
        fragments: [],
      },
    ];
    // A null language is the export of a fragment without one; the import keeps it as such only
    // when spelled as an unknown name, so compare a file whose languages are all known.
    file[0]!.fragments[1]!.language = 'plaintext';
    await importInto(records(file));
    const { result } = harness.render(() => ({ snippets: useSnippets(), folders: useFolders() }));
    await waitFor(() => expect(result.current.snippets.snippets).toHaveLength(2));
    await waitFor(() => expect(result.current.folders.folders).toHaveLength(1));
    const exported = JSON.parse(
      serializeExport(
        toExportedSnippets(result.current.snippets.snippets, result.current.folders.folders),
      ),
    );
    expect(exported).toEqual(file);
    expect(exportFileName()).toMatch(/^snippets-export-\d{4}-\d{2}-\d{2}\.json$/);
  });
});
