import crypto from 'node:crypto';
import type { Sqlite } from '../store/database';

// Mail links stay valid for an hour, as the reset dialog tells the user.
const LINK_SECONDS = 3600;

export type OneTimeTokenType = 'confirmation' | 'recovery';

export interface OneTimeToken {
  user_id: string;
  token_type: OneTimeTokenType;
  flow_state_id: string | null;
  redirect_to: string | null;
}

export interface OutboxMessage {
  id: number;
  to: string;
  subject: string;
  body: string;
  links: string[];
  kind: string;
  created_at: string;
}

function hashToken(token: string): string {
  return crypto.createHash('sha256').update(token).digest('hex');
}

/**
 * The local stand-in for the mail service: messages land in an outbox that the mailbox page, the
 * console and tests read. The links' tokens are stored only as hashes.
 */
export class Mailer {
  constructor(
    private readonly db: Sqlite,
    private readonly onSend: (message: OutboxMessage) => void = () => {},
  ) {}

  /** Makes a one-time token for a mail link; older unused tokens of the same kind stop working. */
  issueToken(input: OneTimeToken): string {
    const token = (input.flow_state_id ? 'pkce_' : '') + crypto.randomBytes(28).toString('hex');
    this.db.transaction(() => {
      this.db
        .prepare('DELETE FROM auth_one_time_tokens WHERE created_at < ?')
        .run(new Date(Date.now() - LINK_SECONDS * 1000).toISOString());
      this.db
        .prepare(
          'DELETE FROM auth_one_time_tokens WHERE user_id = ? AND token_type = ? AND used_at IS NULL',
        )
        .run(input.user_id, input.token_type);
      this.db
        .prepare(
          `INSERT INTO auth_one_time_tokens (token_hash, user_id, token_type, flow_state_id, redirect_to, created_at)
           VALUES (?, ?, ?, ?, ?, ?)`,
        )
        .run(
          hashToken(token),
          input.user_id,
          input.token_type,
          input.flow_state_id,
          input.redirect_to,
          new Date().toISOString(),
        );
    })();
    return token;
  }

  /** Uses up a token; null when it is unknown, of another type, used or expired. */
  consumeToken(token: string, type: OneTimeTokenType): OneTimeToken | null {
    const row = this.db
      .prepare('SELECT * FROM auth_one_time_tokens WHERE token_hash = ? AND token_type = ?')
      .get(hashToken(token), type) as
      (OneTimeToken & { created_at: string; used_at: string | null }) | undefined;
    if (!row || row.used_at || Date.now() - Date.parse(row.created_at) > LINK_SECONDS * 1000)
      return null;
    this.db
      .prepare('UPDATE auth_one_time_tokens SET used_at = ? WHERE token_hash = ?')
      .run(new Date().toISOString(), hashToken(token));
    return row;
  }

  send(message: {
    to: string;
    subject: string;
    body: string;
    links: string[];
    kind: string;
  }): void {
    const createdAt = new Date().toISOString();
    const { lastInsertRowid } = this.db
      .prepare(
        'INSERT INTO mail_outbox (recipient, subject, body, links, kind, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      )
      .run(
        message.to,
        message.subject,
        message.body,
        JSON.stringify(message.links),
        message.kind,
        createdAt,
      );
    this.onSend({ ...message, id: Number(lastInsertRowid), created_at: createdAt });
  }

  outbox(recipient?: string): OutboxMessage[] {
    const rows = (
      recipient
        ? this.db
            .prepare('SELECT * FROM mail_outbox WHERE recipient = ? ORDER BY id')
            .all(recipient.toLowerCase())
        : this.db.prepare('SELECT * FROM mail_outbox ORDER BY id').all()
    ) as {
      id: number;
      recipient: string;
      subject: string;
      body: string;
      links: string;
      kind: string;
      created_at: string;
    }[];
    return rows.map((row) => ({
      id: row.id,
      to: row.recipient,
      subject: row.subject,
      body: row.body,
      links: JSON.parse(row.links) as string[],
      kind: row.kind,
      created_at: row.created_at,
    }));
  }
}
