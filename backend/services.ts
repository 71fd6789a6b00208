import crypto from 'node:crypto';
import { AnalyticsEvents } from './analytics/eventStore';
import { AuthService } from './auth/authService';
import { FlowStates } from './auth/flowStates';
import { OAuthService } from './auth/oauthService';
import { Mailer, type OutboxMessage } from './auth/mailer';
import { SessionService } from './auth/sessions';
import { UserStore } from './auth/userStore';
import { RowPolicies } from './rest/policies';
import { TableAccess } from './rest/tableAccess';
import { Procedures } from './rpc/procedures';
import { checkDataFolder } from './store/dataFolder';
import { openDatabase, type Sqlite } from './store/database';
import { RowStore } from './store/rowStore';
import { createSigningSecret, readSigningSecret } from './store/secrets';
import { SyncHub } from './sync/hub';
import { Oplog } from './sync/oplog';
import { SyncService } from './sync/syncService';
import { WriteCheckpoints } from './sync/writeCheckpoints';
import { WriteFailures } from './testMode/writeFailures';

export interface ServiceSettings {
  dataDir?: string;
  memory: boolean;
  publicUrl: () => string;
  siteUrl: () => string;
  redirectOrigins: readonly string[];
  autoConfirm: boolean;
  syncKeepaliveMs: number;
  onMail?: (message: OutboxMessage) => void;
}

/** Every part of the backend, wired to one database. */
export interface Services {
  db: Sqlite;
  secret: Buffer;
  rows: RowStore;
  oplog: Oplog;
  hub: SyncHub;
  sync: SyncService;
  users: UserStore;
  sessions: SessionService;
  flows: FlowStates;
  mailer: Mailer;
  auth: AuthService;
  oauth: OAuthService;
  tables: TableAccess;
  procedures: Procedures;
  analytics: AnalyticsEvents;
  failures: WriteFailures;
  issuer: () => string;
}

export function createServices(settings: ServiceSettings): Services {
  const location = { dataDir: settings.dataDir, memory: settings.memory || !settings.dataDir };
  // Everything stored is checked before anything is written: a damaged file stops the start and is
  // left as it is. A new signing secret is made only once the database has opened.
  let secret: Buffer;
  let db: Sqlite;
  if (location.memory) {
    secret = crypto.randomBytes(32);
    db = openDatabase(location);
  } else {
    const dataDir = settings.dataDir!;
    checkDataFolder(dataDir);
    const stored = readSigningSecret(dataDir);
    db = openDatabase(location);
    secret = stored ?? createSigningSecret(dataDir);
  }
  const hub = new SyncHub();
  const oplog = new Oplog(db);
  const rows = new RowStore(db, {
    rowWritten: (table, before, after) => oplog.recordChange(table, before, after),
    ownersChanged: (userIds) => hub.notify(userIds),
  });
  const users = new UserStore(db, rows);
  const issuer = () => `${settings.publicUrl()}/auth/v1`;
  const sessions = new SessionService(db, users, secret, issuer);
  const flows = new FlowStates(db);
  const mailer = new Mailer(db, settings.onMail);
  const authSettings = {
    publicUrl: settings.publicUrl,
    redirects: { siteUrl: settings.siteUrl, extraOrigins: settings.redirectOrigins },
    autoConfirm: settings.autoConfirm,
  };
  const auth = new AuthService(users, sessions, flows, mailer, authSettings);
  const oauth = new OAuthService(users, sessions, flows, authSettings);
  const writeCheckpoints = new WriteCheckpoints(db);
  const sync = new SyncService(oplog, hub, writeCheckpoints, secret, {
    keepaliveMs: settings.syncKeepaliveMs,
    // The hosted service's own page: up to 1,000 operations or about 1 MiB per data line. Each
    // line is one write on the device, so smaller lines make a first sync slower.
    opsPerDataLine: 1000,
    bytesPerDataLine: 1024 * 1024,
  });
  return {
    db,
    secret,
    rows,
    oplog,
    hub,
    sync,
    users,
    sessions,
    flows,
    mailer,
    auth,
    oauth,
    tables: new TableAccess(rows, new RowPolicies(rows)),
    procedures: new Procedures(rows),
    analytics: new AnalyticsEvents(db),
    failures: new WriteFailures(),
    issuer,
  };
}
