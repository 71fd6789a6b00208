import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { openLibraryHarness, type LibraryHarness } from '@/data/testSupport/libraryHarness';
import { notify } from '@/kit/notify';
import { useImportSnippets } from './useImportSnippets';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
// Opening databases and driving the dialog slow down a lot on a loaded machine.
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let harness: LibraryHarness;

beforeEach(async () => {
  vi.clearAllMocks();
  harness = await openLibraryHarness();
});

afterEach(async () => {
  vi.restoreAllMocks();
  await harness.close();
});

const rows = <T,>(sql: string) => harness.db.database.getAll<T>(sql);

interface HeldInsert {
  reached: Promise<void>;
  release: () => void;
}

/** Holds each of the import's snippet inserts numbered in `nths` until its `release` is called. */
function holdInserts(...nths: number[]): HeldInsert[] {
  const database = harness.db.database;
  const writeTransaction = database.writeTransaction.bind(database);
  const held = new Map(
    nths.map((nth) => {
      let reached!: () => void;
      let release!: () => void;
      const reachedAt = new Promise<void>((resolve) => (reached = resolve));
      const gate = new Promise<void>((resolve) => (release = resolve));
      return [nth, { reachedAt, reached, gate, release }] as const;
    }),
  );
  let inserts = 0;
  vi.spyOn(database, 'writeTransaction').mockImplementation((callback, lockTimeout) =>
    writeTransaction((tx) => {
      const execute = tx.execute.bind(tx);
      tx.execute = async (sql, parameters) => {
        const hold = sql.startsWith('INSERT INTO snippets ') ? held.get(++inserts) : undefined;
        if (hold) {
          hold.reached();
          await hold.gate;
        }
        return execute(sql, parameters);
      };
      return callback(tx);
    }, lockTimeout),
  );
  return nths.map((nth) => ({
    reached: held.get(nth)!.reachedAt,
    release: held.get(nth)!.release,
  }));
}

describe('useImportSnippets', () => {
  function file(text: string, name = 'export.json'): File {
    const chosen = new File([text], name, { type: 'application/json' });
    // jsdom's File has no text(); the browsers' does.
    Object.defineProperty(chosen, 'text', {
      value: () => Promise.resolve(text),
      configurable: true,
      writable: true,
    });
    return chosen;
  }

  async function start(text: string, format: 'tavrin' | 'snippetslab' = 'tavrin') {
    const { result } = harness.render(() => useImportSnippets());
    if (format !== 'tavrin') act(() => result.current.setFormat(format));
    let outcome = false;
    await act(async () => {
      outcome = await result.current.importSnippets(file(text));
    });
    return { result, outcome };
  }

  it.each([
    ['not JSON', 'tavrin', 'oops', /^Failed to import snippets: .*JSON/],
    [
      'an object in the own format',
      'tavrin',
      '{}',
      'Failed to import snippets: Invalid Tavrin format: expected an array of snippets',
    ],
    ['an empty array', 'tavrin', '[]', 'Failed to import snippets: No snippets found to import'],
    [
      'a SnippetsLab file without snippets',
      'snippetslab',
      '{"contents":{}}',
      'Failed to import snippets: Invalid SnippetsLab format: expected contents.snippets array',
    ],
    [
      'a bad record after good ones',
      'tavrin',
      '[{"title":"ok","tags":["new"]},{"title":3}]',
      'Failed to import snippets: Snippet 2: "title" must be text, not a number',
    ],
  ] as const)(
    'refuses %s with a notice and writes nothing',
    async (_case, format, text, message) => {
      const { result, outcome } = await start(text, format);
      expect(outcome).toBe(false);
      const [[notice]] = vi.mocked(notify.error).mock.calls as [[string]];
      if (typeof message === 'string') expect(notice).toBe(message);
      else expect(notice).toMatch(message);
      expect(await harness.queue()).toEqual([]);
      expect(result.current.state).toEqual({
        running: false,
        done: 0,
        total: 0,
        phase: '',
        cancelling: false,
      });
    },
  );

  it.each([
    { size: 200 * 1024 * 1024, shown: '200 MB' },
    { size: 150 * 1024 * 1024, shown: '150 MB' },
    { size: 100 * 1024 * 1024 + 1, shown: '100.1 MB' },
  ])('refuses a file of $size bytes as $shown before reading it', async ({ size, shown }) => {
    const { result } = harness.render(() => useImportSnippets());
    const huge = file('[]');
    Object.defineProperty(huge, 'size', { value: size });
    const text = vi.spyOn(huge, 'text');
    await act(async () => {
      await result.current.importSnippets(huge);
    });
    expect(text).not.toHaveBeenCalled();
    expect(notify.error).toHaveBeenCalledWith(
      `Failed to import snippets: The file is too large to import (${shown}; at most 100 MB)`,
    );
  });

  it('refuses without a signed-in owner', async () => {
    harness.signOut();
    await start('[{"title":"a"}]');
    expect(notify.error).toHaveBeenCalledWith('Failed to import snippets: User ID not available');
    expect(await harness.queue()).toEqual([]);
  });

  it('imports a SnippetsLab file, invalidates the lists and reports success', async () => {
    const text = JSON.stringify({
      contents: {
        folders: [{ uuid: 'p', title: 'Parent', children: [{ uuid: 'c', title: 'Child' }] }],
        tags: [{ uuid: 't', title: 'ops' }],
        snippets: [
          {
            title: 'Deploy',
            folder: 'c',
            tags: ['t'],
            fragments: [{ content: 'ls', language: 'ShellLexer' }],
          },
        ],
      },
    });
    const invalidate = vi.spyOn(harness.queryClient, 'invalidateQueries');
    const { outcome } = await start(text, 'snippetslab');
    expect(outcome).toBe(true);
    expect(notify.success).toHaveBeenCalledWith('Snippets imported successfully');
    // The lists may also refresh themselves as the rows land; the import asks for all three.
    expect(invalidate.mock.calls.map(([filters]) => filters?.queryKey)).toEqual(
      expect.arrayContaining([['snippets'], ['tags'], ['folders']]),
    );
    const [snippet] = await rows<{ folder_id: string; tags: string }>(
      'SELECT folder_id, tags FROM snippets',
    );
    const [folder] = await rows<{ id: string; name: string }>('SELECT id, name FROM folders');
    expect(folder!.name).toBe('Child');
    expect(snippet!.folder_id).toBe(folder!.id);
    expect(await rows('SELECT language FROM fragments')).toEqual([{ language: 'bash' }]);
  });

  it('shows the count while running, and a cancel ends it with "Import cancelled"', async () => {
    const text = JSON.stringify(
      Array.from({ length: 200 }, (_, index) => ({ title: `s${index}` })),
    );
    // The 50th insert is held while the clock moves on a second, so its group commits and the
    // count shows it; the 51st is held until the cancel is in. However fast or slow the machine,
    // the cancel then lands mid-import.
    const [fiftieth, fiftyFirst] = holdInserts(50, 51);
    const { result } = harness.render(() => useImportSnippets());
    let running!: Promise<boolean>;
    act(() => {
      running = result.current.importSnippets(file(text));
    });
    await fiftieth!.reached;
    const now = performance.now.bind(performance);
    vi.spyOn(performance, 'now').mockImplementation(() => now() + 1000);
    fiftieth!.release();
    await fiftyFirst!.reached;
    await waitFor(() => expect(result.current.state.done).toBe(50));
    expect(result.current.state).toMatchObject({
      running: true,
      total: 200,
      phase: 'Importing snippets...',
    });
    act(() => result.current.cancelImport());
    expect(result.current.state).toMatchObject({ cancelling: true, phase: 'Cancelling...' });
    fiftyFirst!.release();
    let outcome = true;
    await act(async () => {
      outcome = await running;
    });
    expect(outcome).toBe(false);
    expect(notify.info).toHaveBeenCalledWith('Import cancelled');
    expect(notify.error).not.toHaveBeenCalled();
    const written = await rows('SELECT id FROM snippets');
    expect(written).toHaveLength(51);
    expect(result.current.state).toEqual({
      running: false,
      done: 0,
      total: 0,
      phase: '',
      cancelling: false,
    });
  });
});
