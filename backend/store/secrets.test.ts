import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startBackend } from '../server';
import { temporaryFolder } from '../testSupport/harness';
import { loadSigningSecret, SIGNING_SECRET_FILE } from './secrets';

describe('signing secret in the data folder', () => {
  let folder: { path: string; remove(): void };
  let file: string;
  beforeEach(() => {
    folder = temporaryFolder('tavrin-secret-');
    file = path.join(folder.path, SIGNING_SECRET_FILE);
  });
  afterEach(() => folder.remove());

  it('is created once, for the owner only, and read back on later starts', () => {
    const first = loadSigningSecret(path.join(folder.path, 'data'));
    const stored = path.join(folder.path, 'data', SIGNING_SECRET_FILE);
    expect(first).toHaveLength(32);
    expect(fs.statSync(stored).mode & 0o777).toBe(0o600);
    expect(loadSigningSecret(path.join(folder.path, 'data')).equals(first)).toBe(true);
    expect(fs.readdirSync(path.join(folder.path, 'data'))).toEqual([SIGNING_SECRET_FILE]);
  });

  it.each([
    ['empty', ''],
    ['not hexadecimal', 'this is not a key\n'],
    ['too short', `${'ab'.repeat(31)}\n`],
    ['cut in the middle of a byte', `${'ab'.repeat(32)}c\n`],
  ])('refuses a %s file and leaves it as it is', async (_case, content) => {
    fs.writeFileSync(file, content, { mode: 0o600 });
    expect(() => loadSigningSecret(folder.path)).toThrow(file);
    expect(() => loadSigningSecret(folder.path)).toThrow(/damaged/);
    await expect(startBackend({ dataDir: folder.path, logError: () => {} })).rejects.toThrow(file);
    expect(fs.readFileSync(file, 'utf8')).toBe(content);
    // Start-up stopped before the database was created.
    expect(fs.readdirSync(folder.path)).toEqual([SIGNING_SECRET_FILE]);
  });
});
