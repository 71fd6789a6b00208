import crypto from 'node:crypto';
import { findTable } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';

const apiUsage = findTable('api_usage')!;

/** Counts one AI call for the user's daily usage row, as the hosted functions do. */
export function recordUsage(
  rows: RowStore,
  userId: string,
  provider: string,
  modelId: string,
  characters: number,
) {
  const usageDate = new Date().toISOString().slice(0, 10);
  const tokens = Math.max(1, Math.ceil(characters / 4));
  rows.transaction(() => {
    const existing = rows
      .ownedBy(apiUsage, userId)
      .find(
        (row) =>
          row.provider === provider && row.model_id === modelId && row.usage_date === usageDate,
      );
    const now = new Date().toISOString();
    if (existing) {
      rows.update(apiUsage, String(existing.id), existing, {
        ...existing,
        call_count: Number(existing.call_count ?? 0) + 1,
        token_count: Number(existing.token_count ?? 0) + tokens,
        updated_at: now,
      });
    } else {
      rows.insert(apiUsage, {
        id: crypto.randomUUID(),
        user_id: userId,
        provider,
        model_id: modelId,
        usage_date: usageDate,
        call_count: 1,
        token_count: tokens,
        created_at: now,
        updated_at: now,
      });
    }
  });
}
