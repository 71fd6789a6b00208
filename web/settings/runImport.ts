import { newId } from '@/data/newId';
import { nowIso } from '@/data/nowIso';
import { yieldToPage } from '@/data/yieldToPage';
import { randomTagColor } from '@/data/tagColors';
import type { GroupedWrites } from '@/store/groupedWrites';
import type { ImportRecord } from './importRecords';

export const IMPORT_CANCELLED_MESSAGE = 'Import cancelled by user';
export const TAG_BATCH_SIZE = 200;

export type ImportPhase =
  | 'Reading file...'
  | 'Creating tags...'
  | 'Creating folders...'
  | 'Importing snippets...'
  | 'Finalizing...'
  | 'Cancelling...';

export interface ImportProgress {
  phase: ImportPhase;
  done: number;
  total: number;
}

interface NamedRow {
  id: string;
  name: string | null;
}

export interface RunImportOptions {
  records: readonly ImportRecord[];
  ownerId: string;
  existingTags: readonly NamedRow[];
  existingFolders: readonly NamedRow[];
  /** Runs one statement with bound parameters; each is awaited before the next. */
  execute: (sql: string, parameters: unknown[]) => Promise<unknown>;
  /**
   * Runs the snippet phase's statements, each awaited before the next, committed in groups; by
   * default each runs by itself through `execute`.
   */
  openSnippetWrites?: () => GroupedWrites;
  isCancelRequested: () => boolean;
  onProgress: (progress: ImportProgress) => void;
}

// How long the import may hold the page's one thread before it lets input and drawing through.
const YIELD_AFTER_MS = 25;

function lookupOf(rows: readonly NamedRow[]): Map<string, string> {
  const lookup = new Map<string, string>();
  for (const row of rows) {
    const key = (row.name ?? '').toLowerCase();
    if (!lookup.has(key)) lookup.set(key, row.id);
  }
  return lookup;
}

/** Names not yet in the lookup, once per lower-cased form, spelled as first met. */
function newNames(names: Iterable<string>, lookup: Map<string, string>): string[] {
  const seen = new Map<string, string>();
  for (const name of names) {
    const key = name.toLowerCase();
    if (!lookup.has(key) && !seen.has(key)) seen.set(key, name);
  }
  return [...seen.values()];
}

/**
 * Writes the records into the local database: the missing tags (200 per statement), the missing
 * folders, then each snippet and its fragments, one statement at a time, each its own upload
 * transaction. A cancel request is honoured at the next check and leaves what was written.
 */
export async function runImport(options: RunImportOptions): Promise<void> {
  const { records, ownerId, execute } = options;
  const tagLookup = lookupOf(options.existingTags);
  const folderLookup = lookupOf(options.existingFolders);
  const tagNames = newNames(
    records.flatMap((record) => record.tags),
    tagLookup,
  );
  const folderNames = newNames(
    records.flatMap((record) => (record.folder ? [record.folder] : [])),
    folderLookup,
  );

  const total = tagNames.length + folderNames.length + records.length;
  let done = 0;
  let phase: ImportPhase = 'Creating tags...';
  let lastYield = performance.now();
  const report = () => options.onProgress({ phase, done, total });
  const checkCancel = () => {
    if (options.isCancelRequested()) throw new Error(IMPORT_CANCELLED_MESSAGE);
  };
  const pause = async () => {
    if (performance.now() - lastYield < YIELD_AFTER_MS) return;
    await yieldToPage();
    lastYield = performance.now();
  };

  report();
  for (let start = 0; start < tagNames.length; start += TAG_BATCH_SIZE) {
    checkCancel();
    const batch = tagNames.slice(start, start + TAG_BATCH_SIZE).map((name) => ({
      id: newId(),
      name,
      color: randomTagColor(),
    }));
    await execute(
      `INSERT INTO tags (id, name, color, user_id) VALUES ${batch.map(() => '(?,?,?,?)').join(',')}`,
      batch.flatMap((tag) => [tag.id, tag.name, tag.color, ownerId]),
    );
    for (const tag of batch) tagLookup.set(tag.name.toLowerCase(), tag.id);
    done += batch.length;
    report();
    await pause();
  }

  phase = 'Creating folders...';
  report();
  for (const name of folderNames) {
    checkCancel();
    const id = newId();
    await execute(
      'INSERT INTO folders (id, name, icon, parent_id, user_id) VALUES (?, ?, ?, ?, ?)',
      [id, name, null, null, ownerId],
    );
    folderLookup.set(name.toLowerCase(), id);
    done += 1;
    report();
    await pause();
  }

  phase = 'Importing snippets...';
  report();
  const writes = options.openSnippetWrites?.() ?? {
    execute: async (sql: string, parameters: unknown[]) => void (await execute(sql, parameters)),
    finish: async () => {},
  };
  try {
    for (const record of records) {
      checkCancel();
      const snippetId = newId();
      const created = record.createdAt || nowIso();
      const updated = record.updatedAt || created;
      const folderId = record.folder
        ? (folderLookup.get(record.folder.toLowerCase()) ?? null)
        : null;
      const tagIds = record.tags.flatMap((name) => {
        const id = tagLookup.get(name.toLowerCase());
        return id ? [id] : [];
      });
      await writes.execute(
        'INSERT INTO snippets (id, title, description, folder_id, tags, status, is_favorite, is_shared, created_at, updated_at, context) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)',
        [
          snippetId,
          record.title,
          record.description,
          folderId,
          JSON.stringify(tagIds),
          'active',
          record.isFavorite ? 1 : 0,
          0,
          created,
          updated,
          record.context,
        ],
      );
      for (const [index, fragment] of record.fragments.entries()) {
        checkCancel();
        await writes.execute(
          'INSERT INTO fragments (id, snippet_id, title, content, language, order_index, user_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)',
          [
            newId(),
            snippetId,
            fragment.title,
            fragment.content,
            fragment.language,
            index,
            ownerId,
            created,
            updated,
          ],
        );
      }
      done += 1;
      report();
      await pause();
    }
  } finally {
    // What was written before a cancel or a failure stays.
    await writes.finish();
  }
  checkCancel();
}
