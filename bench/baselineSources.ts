// The sources of an earlier commit, unpacked beside the repository, so a benchmark can build the
// same page against them and print the baseline beside the current figures in one run.
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(fileURLToPath(new URL('..', import.meta.url)));

/** Where the web application stood before the data path was reworked. */
export const DEFAULT_BASELINE = '44a230d';

const PATHS = ['web', 'vite.config.ts', 'tsconfig.base.json', 'package.json'];

/**
 * Unpacks `commit`'s web sources under build/ (inside the repository, so its node_modules
 * resolve) and returns that folder; `extra` copies current folders in (the benchmark pages).
 */
export function baselineTree(commit: string, extra: string[] = []): string {
  const hash = execFileSync('git', ['rev-parse', '--short', commit], { cwd: repoRoot })
    .toString()
    .trim();
  const tree = join(repoRoot, 'build', `bench-baseline-${hash}`);
  if (!existsSync(join(tree, 'web'))) {
    rmSync(tree, { recursive: true, force: true });
    mkdirSync(tree, { recursive: true });
    const archive = execFileSync('git', ['archive', hash, ...PATHS], {
      cwd: repoRoot,
      maxBuffer: 256 * 1024 * 1024,
    });
    execFileSync('tar', ['-x', '-C', tree], { input: archive });
  }
  for (const folder of extra) {
    rmSync(join(tree, folder), { recursive: true, force: true });
    cpSync(join(repoRoot, folder), join(tree, folder), { recursive: true });
  }
  return tree;
}
