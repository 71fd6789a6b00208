export class SyncRequestError extends Error {}

export interface ParsedStreamRequest {
  clientId: string | null;
  positions: Map<string, number>;
}

/** Reads the body of a sync stream request: the client id and its position in each bucket. */
export function parseStreamRequest(body: unknown): ParsedStreamRequest {
  if (body === undefined || body === null) return { clientId: null, positions: new Map() };
  if (typeof body !== 'object' || Array.isArray(body))
    throw new SyncRequestError('The request must be a JSON object');
  const record = body as Record<string, unknown>;
  const positions = new Map<string, number>();
  const buckets = record.buckets ?? [];
  if (!Array.isArray(buckets)) throw new SyncRequestError('buckets must be a list');
  for (const bucket of buckets) {
    const item = bucket as Record<string, unknown> | null;
    const after = String(item?.after ?? '');
    if (!item || typeof item.name !== 'string' || !/^\d+$/.test(after)) {
      throw new SyncRequestError('Each bucket needs a name and a decimal "after" op id');
    }
    positions.set(item.name, Number(after));
  }
  const clientId =
    typeof record.client_id === 'string' && record.client_id !== '' ? record.client_id : null;
  return { clientId, positions };
}
