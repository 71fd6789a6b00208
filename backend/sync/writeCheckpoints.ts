import type { Sqlite } from '../store/database';

/**
 * Write checkpoints per user and client. The client asks for one after uploading; the stream then
 * carries a number at least as high once the uploads are in the op log (they are, since one store
 * serves both the REST tables and the log).
 */
export class WriteCheckpoints {
  constructor(private readonly db: Sqlite) {}

  create(userId: string, clientId: string): number {
    const row = this.db
      .prepare(
        `INSERT INTO sync_write_checkpoints (user_id, client_id, checkpoint) VALUES (?, ?, 1)
         ON CONFLICT (user_id, client_id) DO UPDATE SET checkpoint = checkpoint + 1 RETURNING checkpoint`,
      )
      .get(userId, clientId) as { checkpoint: number };
    return row.checkpoint;
  }

  current(userId: string, clientId: string | null): number | null {
    if (!clientId) return null;
    const row = this.db
      .prepare('SELECT checkpoint FROM sync_write_checkpoints WHERE user_id = ? AND client_id = ?')
      .get(userId, clientId) as { checkpoint: number } | undefined;
    return row?.checkpoint ?? null;
  }
}
