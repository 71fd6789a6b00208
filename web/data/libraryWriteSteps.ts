import type { AbstractPowerSyncDatabase } from '@powersync/common';
import type { QueryClient } from '@tanstack/react-query';
import type { createStore } from 'jotai';
import type { BackendConnector } from '@/store/BackendConnector';
import { selectedFragmentIdAtom, selectedSnippetIdAtom } from './atoms';
import { notifyFailure } from './notices';
import { JOURNALED_COLUMNS, notePendingEdit, type JournaledTable } from './pendingEdits';
import { snippetQueryKeys } from './queryKeys';
import { storedValues } from './storedValues';
import { writeTurn } from './writeTurns';

export interface SnippetWritesContext {
  database: AbstractPowerSyncDatabase;
  connector: BackendConnector | null;
  queryClient: QueryClient;
  store: ReturnType<typeof createStore>;
}

/**
 * What every library write does around its statements: refreshes the lists and the open snippet,
 * moves the selection, shows a failure's notice and notes the write in the journal.
 */
export abstract class LibraryWriteSteps {
  constructor(protected readonly context: SnippetWritesContext) {}

  protected get database() {
    return this.context.database;
  }

  protected invalidateLists(): void {
    void this.context.queryClient.invalidateQueries({ queryKey: snippetQueryKeys.all });
  }

  protected invalidateSnippet(id: string): void {
    void this.context.queryClient.invalidateQueries({ queryKey: snippetQueryKeys.one(id) });
  }

  protected selectSnippet(id: string | null): void {
    this.context.store.set(selectedSnippetIdAtom, id);
  }

  protected selectFragment(id: string | null): void {
    this.context.store.set(selectedFragmentIdAtom, id);
  }

  /** Runs a write in its turn (`afterPaint`: once the next frame is painted), then its steps. */
  protected async write<TResult>(
    failurePrefix: string,
    run: () => Promise<TResult>,
    stored: (result: TResult) => void,
    afterPaint = false,
  ): Promise<TResult> {
    const turn = writeTurn(afterPaint);
    if (turn) await turn;
    let result: TResult;
    try {
      result = await run();
    } catch (error) {
      notifyFailure(failurePrefix, error);
      throw error;
    }
    stored(result);
    return result;
  }

  // A write of the open snippet survives a reload or a closed window the moment it starts.
  protected journal(table: JournaledTable, input: { id: string }): (() => void) | undefined {
    const userId = this.context.connector?.currentSession?.user?.id;
    const values = storedValues(JOURNALED_COLUMNS[table], input);
    if (!userId || Object.keys(values).length === 0) return undefined;
    return notePendingEdit(userId, table, input.id, values);
  }
}
