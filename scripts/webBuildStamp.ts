// What a web build output was built from: a hash of every source and settings file the build reads
// and of the VITE_* settings it was given. The run command compares it with the stamp of the last
// build into that output and builds again only when they differ.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

// Files and folders at the root of the repository that the web build reads; `.env*` files (Vite
// reads them from the root) are added when present.
export const WEB_BUILD_INPUTS = [
  'web',
  'package.json',
  'package-lock.json',
  'vite.config.ts',
  'tsconfig.json',
  'tsconfig.base.json',
  'tsconfig.web.json',
  'tsconfig.node.json',
];

function filesUnder(root: string, relative: string): string[] {
  const full = path.join(root, relative);
  let stat: fs.Stats;
  try {
    stat = fs.statSync(full);
  } catch {
    return [];
  }
  if (!stat.isDirectory()) return [relative];
  return fs
    .readdirSync(full)
    .sort()
    .flatMap((name) => filesUnder(root, path.join(relative, name)));
}

/** The hash of the web build's inputs under `root` and of the build settings in `env`. */
export function webBuildStamp(root: string, env: NodeJS.ProcessEnv): string {
  const hash = createHash('sha256');
  const envFiles = fs.readdirSync(root).filter((name) => name.startsWith('.env'));
  for (const file of [...WEB_BUILD_INPUTS, ...envFiles.sort()].flatMap((item) =>
    filesUnder(root, item),
  )) {
    hash.update(`file ${file}\0`);
    hash.update(fs.readFileSync(path.join(root, file)));
    hash.update('\0');
  }
  for (const name of Object.keys(env)
    .filter((key) => key.startsWith('VITE_'))
    .sort())
    hash.update(`setting ${name}=${env[name]}\0`);
  return hash.digest('hex');
}

/** Where the stamp of the build into `outDir` is kept: beside the other build folders, not in it. */
export function stampFile(root: string, outDir: string): string {
  const name = createHash('sha256').update(path.resolve(outDir)).digest('hex').slice(0, 16);
  return path.join(root, 'build/stamps', `web-${name}`);
}

/** Whether `outDir` holds a build of exactly these inputs and settings. */
export function isUpToDate(outDir: string, stampPath: string, stamp: string): boolean {
  try {
    return (
      fs.existsSync(path.join(outDir, 'index.html')) &&
      fs.readFileSync(stampPath, 'utf8').trim() === stamp
    );
  } catch {
    return false;
  }
}
