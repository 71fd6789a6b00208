import type { Sqlite } from '../store/database';
import type { CapturedEvent } from './decodePayload';

const KEEP_EVENTS = 10_000;

export interface RecordedEvent {
  id: number;
  endpoint: string;
  event: string;
  distinct_id: string | null;
  properties: Record<string, unknown>;
  received_at: string;
}

/** The analytics events received, newest kept up to a limit. */
export class AnalyticsEvents {
  constructor(private readonly db: Sqlite) {}

  record(endpoint: string, events: CapturedEvent[]): void {
    const insert = this.db.prepare(
      'INSERT INTO analytics_events (endpoint, event, distinct_id, properties, received_at) VALUES (?, ?, ?, ?, ?)',
    );
    const now = new Date().toISOString();
    this.db.transaction(() => {
      for (const event of events)
        insert.run(endpoint, event.event, event.distinct_id, JSON.stringify(event.properties), now);
      this.db
        .prepare(
          'DELETE FROM analytics_events WHERE id <= (SELECT MAX(id) FROM analytics_events) - ?',
        )
        .run(KEEP_EVENTS);
    })();
  }

  list(): RecordedEvent[] {
    const rows = this.db.prepare('SELECT * FROM analytics_events ORDER BY id').all() as (Omit<
      RecordedEvent,
      'properties'
    > & {
      properties: string;
    })[];
    return rows.map((row) => ({
      ...row,
      properties: JSON.parse(row.properties) as Record<string, unknown>,
    }));
  }

  clear(): void {
    this.db.exec('DELETE FROM analytics_events');
  }
}
