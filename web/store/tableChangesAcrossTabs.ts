import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { perDatabase } from './perDatabase';

type Listener = (tables: readonly string[]) => void;

/**
 * Other tabs of the profile open the same stored file through connections of their own, whose
 * change reports never see this tab's writes (nor the sync stream's, which one tab applies for
 * all): each tab tells the others which tables it saw change, and hears theirs.
 */
export class TableChangesAcrossTabs {
  private readonly listeners = new Set<Listener>();
  private readonly channel: BroadcastChannel | null;

  constructor(name: string) {
    this.channel =
      typeof BroadcastChannel === 'undefined'
        ? null
        : new BroadcastChannel(`tavrin-table-changes:${name}`);
    if (!this.channel) return;
    // A channel keeps no process alive (tests run in one).
    (this.channel as { unref?: () => void }).unref?.();
    this.channel.onmessage = (event: MessageEvent<unknown>) => {
      const tables = (event.data as { tables?: unknown } | null)?.tables;
      if (!Array.isArray(tables) || !tables.every((table) => typeof table === 'string')) return;
      for (const listener of this.listeners) listener(tables as string[]);
    };
  }

  tell(tables: readonly string[]): void {
    try {
      this.channel?.postMessage({ tables });
    } catch (error) {
      console.warn('Failed to tell the other tabs of changed tables:', error);
    }
  }

  /** Hears the tables other tabs saw change; returns the way to stop. */
  listen(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
}

/** The other tabs of a local database. */
export const tableChangesAcrossTabs = perDatabase(
  (database: AbstractPowerSyncDatabase) => new TableChangesAcrossTabs(database.database.name),
);
