// A production build with test hooks of the web sources under a given root (the repository or a
// baseline tree unpacked by baselineSources), so two builds can be measured side by side.
import { spawn } from 'node:child_process';

/** Builds the sources under `root` into `outDir`, talking to `baseUrl`, with `settings` added. */
export function buildApp(
  root: string,
  outDir: string,
  baseUrl: string,
  settings: Record<string, string> = {},
): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn('npx', ['vite', 'build', '--bypass-lock', '--logLevel', 'error'], {
      cwd: root,
      env: {
        ...process.env,
        NODE_ENV: 'production',
        TAVRIN_WEB_OUT_DIR: outDir,
        VITE_BACKEND_URL: baseUrl,
        VITE_E2E_HOOKS: 'true',
        ...settings,
      },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    child.once('error', reject);
    child.once('exit', (code) =>
      code === 0 ? resolve() : reject(new Error(`vite build in ${root} exited with ${code}`)),
    );
  });
}
