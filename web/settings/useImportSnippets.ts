import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useRef, useState } from 'react';
import { errorMessage } from '@/data/libraryMutation';
import { folderQueryKey, snippetQueryKeys, tagQueryKey } from '@/data/queryKeys';
import { snippetChangeFeed } from '@/data/snippetChangeFeed';
import { useFolders } from '@/data/useFolders';
import { useTags } from '@/data/useTags';
import { yieldToPage } from '@/data/yieldToPage';
import { notify } from '@/kit/notify';
import { requireOwnerId } from '@/store/ownerId';
import { groupedWrites } from '@/store/groupedWrites';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';
import type { ImportFormat } from './importRecords';
import { readImportRecords } from './readImportRecords';
import { IMPORT_CANCELLED_MESSAGE, runImport, type ImportPhase } from './runImport';

/** Larger files are refused before they are read: the whole file is parsed in memory at once. */
export const MAX_IMPORT_BYTES = 100 * 1024 * 1024;

/**
 * The snippets are committed in groups of about this long; each statement is still its own upload
 * transaction. Every commit stores again each index page its rows touched, and the ids are random,
 * so a group touches most pages of the id indexes however few rows it adds; between groups the
 * lists take their turn to refresh. At 10,000 snippets (bench/import.ts) groups of 200 ms wrote a
 * third fewer kilobytes than groups of 40 ms (41 s to 31 s), and groups of 350 ms a fifth fewer
 * again than 200 ms (30 s to 22 s).
 */
const IMPORT_COMMIT_WINDOW_MS = 350;

// Each update renders the dialog over the workspace: a few a second read as steady progress.
const PROGRESS_EVERY_MS = 100;

export interface ImportState {
  running: boolean;
  done: number;
  total: number;
  phase: ImportPhase | '';
  cancelling: boolean;
}

const IDLE: ImportState = { running: false, done: 0, total: 0, phase: '', cancelling: false };

const MEGABYTE = 1024 * 1024;

/** A size in the limit's own unit, to a tenth, rounded up so a refused file never reads as the limit. */
function megabytes(bytes: number): string {
  return `${Math.ceil((bytes / MEGABYTE) * 10) / 10} MB`;
}

function checkSize(file: File): void {
  if (file.size > MAX_IMPORT_BYTES) {
    throw new Error(
      `The file is too large to import (${megabytes(file.size)}; at most ${megabytes(MAX_IMPORT_BYTES)})`,
    );
  }
}

/**
 * The import of the settings dialog: its state, the chosen format and the run. Held by the dialog
 * for as long as the workspace is shown, so an import goes on while the dialog is closed.
 */
export function useImportSnippets() {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const { tags } = useTags();
  const { folders } = useFolders();
  const [state, setState] = useState<ImportState>(IDLE);
  const [format, setFormat] = useState<ImportFormat>('tavrin');
  const cancelRequested = useRef(false);

  /** Resolves to true when the file was imported, false when it ended with a notice of failure. */
  const importSnippets = useCallback(
    async (file: File | null | undefined): Promise<boolean> => {
      if (!file) return false;
      let releaseUploads = () => {};
      let releaseRefresh = () => {};
      cancelRequested.current = false;
      setState({ running: true, done: 0, total: 0, phase: 'Reading file...', cancelling: false });
      try {
        checkSize(file);
        const records = await readImportRecords(file, format);
        const ownerId = requireOwnerId(connector);
        releaseUploads = connector?.holdUploads() ?? releaseUploads;
        releaseRefresh = snippetChangeFeed(database).slowRefresh();
        let shown = { phase: '', at: -Infinity };
        await runImport({
          records,
          ownerId,
          existingTags: tags,
          existingFolders: folders,
          execute: (sql, parameters) => database.execute(sql, parameters),
          openSnippetWrites: () => groupedWrites(database, IMPORT_COMMIT_WINDOW_MS, yieldToPage),
          isCancelRequested: () => cancelRequested.current,
          onProgress: ({ phase, done, total }) => {
            const now = performance.now();
            if (phase === shown.phase && done < total && now - shown.at < PROGRESS_EVERY_MS) return;
            shown = { phase, at: now };
            setState((current) => ({
              ...current,
              done,
              total,
              phase: current.cancelling ? current.phase : phase,
            }));
          },
        });
        setState((current) => ({ ...current, phase: 'Finalizing...' }));
        // A list refresh still under way is let finish rather than cancelled and read again
        // beside its replacement; the second pass reads what it could not have seen yet.
        const refreshAll = (options?: { cancelRefetch: boolean }) =>
          Promise.all([
            queryClient.invalidateQueries({ queryKey: snippetQueryKeys.all }, options),
            queryClient.invalidateQueries({ queryKey: tagQueryKey }, options),
            queryClient.invalidateQueries({ queryKey: folderQueryKey }, options),
          ]);
        await refreshAll({ cancelRefetch: false });
        await refreshAll();
        notify.success('Snippets imported successfully');
        return true;
      } catch (error) {
        console.error('Error importing snippets:', error);
        const message = errorMessage(error, 'Unknown error');
        if (message === IMPORT_CANCELLED_MESSAGE) notify.info('Import cancelled');
        else notify.error(`Failed to import snippets: ${message || 'Unknown error'}`);
        return false;
      } finally {
        releaseUploads();
        releaseRefresh();
        cancelRequested.current = false;
        setState(IDLE);
      }
    },
    [connector, database, folders, format, queryClient, tags],
  );

  const cancelImport = useCallback(() => {
    cancelRequested.current = true;
    setState((current) => ({ ...current, cancelling: true, phase: 'Cancelling...' }));
  }, []);

  return { state, format, setFormat, importSnippets, cancelImport };
}
