import crypto from 'node:crypto';
import type { Sqlite } from '../store/database';
import { findTable, type StoredRow } from '../store/publicTables';
import type { RowStore } from '../store/rowStore';

export interface UserRecord {
  id: string;
  email: string;
  encrypted_password: string | null;
  email_confirmed_at: string | null;
  confirmation_sent_at: string | null;
  recovery_sent_at: string | null;
  last_sign_in_at: string | null;
  app_metadata: { provider?: string; providers?: string[]; [key: string]: unknown };
  user_metadata: Record<string, unknown>;
  created_at: string;
  updated_at: string;
}

interface IdentityRecord {
  id: string;
  user_id: string;
  provider: string;
  provider_id: string;
  identity_data: Record<string, unknown>;
  last_sign_in_at: string | null;
  created_at: string;
  updated_at: string;
}

type UserRow = Omit<UserRecord, 'app_metadata' | 'user_metadata'> & {
  app_metadata: string;
  user_metadata: string;
};
type IdentityRow = Omit<IdentityRecord, 'identity_data'> & { identity_data: string };

const profiles = findTable('profiles')!;

export function normaliseEmail(email: string): string {
  return email.trim().toLowerCase();
}

function splitFullName(fullName: unknown): { first: string; last: string } {
  const words = typeof fullName === 'string' ? fullName.trim().split(/\s+/).filter(Boolean) : [];
  if (words.length === 0) return { first: '', last: '' };
  return { first: words[0]!, last: words.length > 1 ? words[words.length - 1]! : '' };
}

export interface NewUser {
  email: string;
  passwordHash: string | null;
  provider: string;
  userMetadata: Record<string, unknown>;
  confirmed: boolean;
  providerId?: string;
}

/** The record of a user just created, before it is stored. */
export function newUserRecord(input: NewUser): UserRecord {
  const now = new Date().toISOString();
  return {
    id: crypto.randomUUID(),
    email: normaliseEmail(input.email),
    encrypted_password: input.passwordHash,
    email_confirmed_at: input.confirmed ? now : null,
    confirmation_sent_at: null,
    recovery_sent_at: null,
    last_sign_in_at: null,
    app_metadata: { provider: input.provider, providers: [input.provider] },
    user_metadata: input.userMetadata,
    created_at: now,
    updated_at: now,
  };
}

/** Users, their sign-in identities and the `profiles` row each user has. */
export class UserStore {
  constructor(
    private readonly db: Sqlite,
    private readonly rows: RowStore,
  ) {}

  private fromRow(row: UserRow | undefined): UserRecord | undefined {
    if (!row) return undefined;
    return {
      ...row,
      app_metadata: JSON.parse(row.app_metadata),
      user_metadata: JSON.parse(row.user_metadata),
    };
  }

  byId(id: string): UserRecord | undefined {
    return this.fromRow(
      this.db.prepare('SELECT * FROM auth_users WHERE id = ?').get(id) as UserRow | undefined,
    );
  }

  byEmail(email: string): UserRecord | undefined {
    const row = this.db
      .prepare('SELECT * FROM auth_users WHERE email = ?')
      .get(normaliseEmail(email));
    return this.fromRow(row as UserRow | undefined);
  }

  create(input: NewUser): UserRecord {
    const user = newUserRecord(input);
    this.rows.transaction(() => {
      this.db
        .prepare(
          `INSERT INTO auth_users (id, email, encrypted_password, email_confirmed_at, confirmation_sent_at, recovery_sent_at,
             last_sign_in_at, app_metadata, user_metadata, created_at, updated_at)
           VALUES (@id, @email, @encrypted_password, @email_confirmed_at, @confirmation_sent_at, @recovery_sent_at,
             @last_sign_in_at, @app_metadata, @user_metadata, @created_at, @updated_at)`,
        )
        .run({
          ...user,
          app_metadata: JSON.stringify(user.app_metadata),
          user_metadata: JSON.stringify(user.user_metadata),
        });
      this.addIdentity(user, input.provider, input.providerId ?? user.id, {
        ...input.userMetadata,
      });
      this.syncProfile(user);
    });
    return user;
  }

  save(user: UserRecord): void {
    user.updated_at = new Date().toISOString();
    this.rows.transaction(() => {
      this.db
        .prepare(
          `UPDATE auth_users SET email = @email, encrypted_password = @encrypted_password,
             email_confirmed_at = @email_confirmed_at, confirmation_sent_at = @confirmation_sent_at,
             recovery_sent_at = @recovery_sent_at, last_sign_in_at = @last_sign_in_at, app_metadata = @app_metadata,
             user_metadata = @user_metadata, updated_at = @updated_at WHERE id = @id`,
        )
        .run({
          ...user,
          app_metadata: JSON.stringify(user.app_metadata),
          user_metadata: JSON.stringify(user.user_metadata),
        });
      this.syncProfile(user);
    });
  }

  identities(userId: string): IdentityRecord[] {
    const rows = this.db
      .prepare('SELECT * FROM auth_identities WHERE user_id = ? ORDER BY created_at')
      .all(userId);
    return (rows as IdentityRow[]).map((row) => ({
      ...row,
      identity_data: JSON.parse(row.identity_data),
    }));
  }

  findIdentity(provider: string, providerId: string): IdentityRecord | undefined {
    const row = this.db
      .prepare('SELECT * FROM auth_identities WHERE provider = ? AND provider_id = ?')
      .get(provider, providerId) as IdentityRow | undefined;
    return row ? { ...row, identity_data: JSON.parse(row.identity_data) } : undefined;
  }

  addIdentity(
    user: UserRecord,
    provider: string,
    providerId: string,
    data: Record<string, unknown>,
  ): void {
    const now = new Date().toISOString();
    const identityData = {
      ...data,
      email: user.email,
      sub: providerId,
      email_verified: provider !== 'email',
    };
    this.db
      .prepare(
        `INSERT INTO auth_identities (id, user_id, provider, provider_id, identity_data, last_sign_in_at, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (provider, provider_id) DO UPDATE SET
           identity_data = excluded.identity_data, last_sign_in_at = excluded.last_sign_in_at, updated_at = excluded.updated_at`,
      )
      .run(
        crypto.randomUUID(),
        user.id,
        provider,
        providerId,
        JSON.stringify(identityData),
        now,
        now,
        now,
      );
  }

  /** Removes the account and everything the sign-in service keeps about it. */
  delete(userId: string): void {
    this.rows.transaction(() => {
      for (const statement of [
        'DELETE FROM auth_refresh_tokens WHERE user_id = ?',
        'DELETE FROM auth_sessions WHERE user_id = ?',
        'DELETE FROM auth_flow_states WHERE user_id = ?',
        'DELETE FROM auth_one_time_tokens WHERE user_id = ?',
        'DELETE FROM auth_identities WHERE user_id = ?',
        'DELETE FROM auth_users WHERE id = ?',
      ]) {
        this.db.prepare(statement).run(userId);
      }
      const profile = this.rows.get(profiles, userId);
      if (profile) this.rows.delete(profiles, profile);
    });
  }

  /** Keeps the user's `profiles` row in step with the names in the user's metadata. */
  private syncProfile(user: UserRecord): void {
    const metadata = user.user_metadata;
    let first = typeof metadata.first_name === 'string' ? metadata.first_name : '';
    let last = typeof metadata.last_name === 'string' ? metadata.last_name : '';
    if (!first && !last) ({ first, last } = splitFullName(metadata.full_name ?? metadata.name));
    const existing = this.rows.get(profiles, user.id);
    const now = new Date().toISOString();
    const next: StoredRow = {
      id: user.id,
      first_name: first || null,
      last_name: last || null,
      email: user.email,
      created_at: existing?.created_at ?? now,
      updated_at: now,
    };
    if (!existing) {
      this.rows.insert(profiles, next);
    } else if (
      existing.first_name !== next.first_name ||
      existing.last_name !== next.last_name ||
      existing.email !== next.email
    ) {
      this.rows.update(profiles, user.id, existing, next);
    }
  }

  /** The user record as the sign-in service answers it. */
  toJson(user: UserRecord): Record<string, unknown> {
    return {
      id: user.id,
      aud: 'authenticated',
      role: 'authenticated',
      email: user.email,
      email_confirmed_at: user.email_confirmed_at ?? undefined,
      phone: '',
      confirmation_sent_at: user.confirmation_sent_at ?? undefined,
      confirmed_at: user.email_confirmed_at ?? undefined,
      recovery_sent_at: user.recovery_sent_at ?? undefined,
      last_sign_in_at: user.last_sign_in_at ?? undefined,
      app_metadata: user.app_metadata,
      user_metadata: user.user_metadata,
      identities: this.identities(user.id).map((identity) => ({
        identity_id: identity.id,
        id: identity.provider_id,
        user_id: identity.user_id,
        identity_data: identity.identity_data,
        provider: identity.provider,
        last_sign_in_at: identity.last_sign_in_at,
        created_at: identity.created_at,
        updated_at: identity.updated_at,
        email: user.email,
      })),
      created_at: user.created_at,
      updated_at: user.updated_at,
      is_anonymous: false,
    };
  }

  clearAll(): void {
    this.db.exec(
      `DELETE FROM auth_refresh_tokens; DELETE FROM auth_sessions; DELETE FROM auth_flow_states;
       DELETE FROM auth_one_time_tokens; DELETE FROM auth_identities; DELETE FROM auth_users; DELETE FROM mail_outbox;`,
    );
  }
}
