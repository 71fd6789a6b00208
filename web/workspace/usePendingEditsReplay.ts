import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { useEffect, useState } from 'react';
import { hasPendingEdits, replayPendingEdits } from '@/data/pendingEdits';
import { snippetQueryKeys } from '@/data/queryKeys';
import { perDatabase } from '@/store/perDatabase';
import { useBackendConnector, usePowerSync } from '@/store/powerSyncContext';

const replays = perDatabase(() => new Map<string, Promise<void>>());
const settled = perDatabase(() => new Set<string>());

function replayOnce(
  database: AbstractPowerSyncDatabase,
  queryClient: QueryClient,
  userId: string,
): Promise<void> {
  const started = replays(database);
  let replay = started.get(userId);
  if (!replay) {
    replay = (async () => {
      const changed = await replayPendingEdits(database, userId);
      // A record read before the replay must not open in the editors: they keep what they show.
      await Promise.all(
        [...changed].map((id) => queryClient.resetQueries({ queryKey: snippetQueryKeys.one(id) })),
      );
    })()
      .catch((error: unknown) => console.warn('Failed to write the unsaved edits again:', error))
      .finally(() => settled(database).add(userId));
    started.set(userId, replay);
  }
  return replay;
}

/**
 * Writes the edits an earlier page left unsaved, once per account and page; true once done (at
 * once when there are none), so the open snippet shows them from its first paint.
 */
export function usePendingEditsReplay(): boolean {
  const database = usePowerSync();
  const connector = useBackendConnector();
  const queryClient = useQueryClient();
  const userId = connector?.currentSession?.user?.id ?? null;
  const done = settled(database);
  // Looked at once per account: later notes are this page's own writes in flight.
  if (userId && !done.has(userId) && !replays(database).has(userId) && !hasPendingEdits(userId))
    done.add(userId);
  const ready = !userId || done.has(userId);
  const [, setReplayed] = useState(0);

  useEffect(() => {
    if (ready || !userId) return;
    let mounted = true;
    void replayOnce(database, queryClient, userId).then(() => {
      if (mounted) setReplayed((count) => count + 1);
    });
    return () => {
      mounted = false;
    };
  }, [ready, userId, database, queryClient]);

  return ready;
}
