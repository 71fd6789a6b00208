// Builds the web application against a stand-in backend on a free port, starts that backend in
// test mode (in memory), and hands its address to the end-to-end tests.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';
import 'vitest';
import type { TestProject } from 'vitest/node';

declare module 'vitest' {
  export interface ProvidedContext {
    baseUrl: string;
  }
}

const repositoryRoot = fileURLToPath(new URL('..', import.meta.url));
export const E2E_WEB_OUT_DIR = 'build/e2e-web';
// A syntactically real analytics key: the page's analytics client then reports to the stand-in.
export const E2E_ANALYTICS_KEY = 'phc_e2eLocalStandInKey0000000000000000000000000';

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() =>
        typeof address === 'object' && address
          ? resolve(address.port)
          : reject(new Error('no port')),
      );
    });
  });
}

function run(command: string, args: string[], env: NodeJS.ProcessEnv): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, {
      cwd: repositoryRoot,
      env,
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    child.once('error', reject);
    child.once('exit', (code) =>
      code === 0
        ? resolve()
        : reject(new Error(`${command} ${args.join(' ')} exited with ${code}`)),
    );
  });
}

function startBackend(port: number): Promise<ChildProcess> {
  return new Promise((resolve, reject) => {
    const child = spawn(
      'npx',
      [
        'tsx',
        'backend/main.ts',
        '--port',
        String(port),
        '--memory',
        '--test-mode',
        '--web-root',
        E2E_WEB_OUT_DIR,
      ],
      { cwd: repositoryRoot, stdio: ['ignore', 'pipe', 'inherit'], detached: true },
    );
    const timer = setTimeout(
      () => reject(new Error('The stand-in backend did not start in 30 s')),
      30_000,
    );
    let output = '';
    child.stdout?.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      if (output.includes('is running at')) {
        clearTimeout(timer);
        resolve(child);
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`The stand-in backend exited with ${code}: ${output}`));
    });
  });
}

export default async function setup(project: TestProject): Promise<() => Promise<void>> {
  const port = await freePort();
  const baseUrl = `http://127.0.0.1:${port}`;
  await run('npx', ['vite', 'build', '--logLevel', 'warn'], {
    ...process.env,
    // The test runner's NODE_ENV would otherwise make this a development build.
    NODE_ENV: 'production',
    TAVRIN_WEB_OUT_DIR: `${repositoryRoot}${E2E_WEB_OUT_DIR}`,
    VITE_BACKEND_URL: baseUrl,
    VITE_E2E_HOOKS: 'true',
    VITE_ANALYTICS_KEY: E2E_ANALYTICS_KEY,
  });
  const backend = await startBackend(port);
  project.provide('baseUrl', baseUrl);
  return async () => {
    if (backend.exitCode !== null) return;
    const exited = new Promise((resolve) => backend.once('exit', resolve));
    process.kill(-backend.pid!, 'SIGTERM');
    await exited;
  };
}
