import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export const SIGNING_SECRET_FILE = 'jwt-secret';

const STORED_SECRET = /^(?:[0-9a-f]{2}){32,}$/i;

/**
 * The key that signs access tokens. Generated at first start and kept in the data folder (readable by
 * the owner only), so tokens stay valid across restarts; an in-memory backend gets a fresh one. A file
 * that cannot be read as a key stops the start: replacing it would sign everyone out for good.
 */
export function loadSigningSecret(dataDir: string | undefined): Buffer {
  if (!dataDir) return crypto.randomBytes(32);
  return readSigningSecret(dataDir) ?? createSigningSecret(dataDir);
}

/** The stored key, or null when there is none yet; a damaged one throws. */
export function readSigningSecret(dataDir: string): Buffer | null {
  const file = path.join(dataDir, SIGNING_SECRET_FILE);
  let stored: string;
  try {
    stored = fs.readFileSync(file, 'utf8').trim();
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'ENOENT') throw error;
    return null;
  }
  if (!STORED_SECRET.test(stored)) {
    throw new Error(
      `The signing secret file ${file} is damaged: it must hold at least 64 hexadecimal digits. ` +
        'Restore it from a backup, or remove it to start with a new secret (every session then ends).',
    );
  }
  return Buffer.from(stored, 'hex');
}

export function createSigningSecret(dataDir: string): Buffer {
  const file = path.join(dataDir, SIGNING_SECRET_FILE);
  const secret = crypto.randomBytes(32);
  fs.mkdirSync(dataDir, { recursive: true });
  // Written beside it and renamed into place, so a crash never leaves a half-written secret.
  const temporary = `${file}.${process.pid}.tmp`;
  const handle = fs.openSync(temporary, 'w', 0o600);
  try {
    fs.writeSync(handle, `${secret.toString('hex')}\n`);
    fs.fsyncSync(handle);
  } finally {
    fs.closeSync(handle);
  }
  fs.renameSync(temporary, file);
  return secret;
}
