// Builds the web application for a given stand-in address and starts the stand-in backend
// (in memory, test mode) serving it: shared by the end-to-end tests and the benchmarks.
import { spawn, type ChildProcess } from 'node:child_process';
import { createServer } from 'node:net';
import { fileURLToPath } from 'node:url';

const repositoryRoot = fileURLToPath(new URL('../..', import.meta.url));
export function freePort(): Promise<number> {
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

/** Starts the stand-in on `port` (0: one the system picks) and gives its address once it listens. */
function launchStandIn(
  port: number,
  webRoot: string,
): Promise<{ server: ChildProcess; baseUrl: string }> {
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
        webRoot,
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
      const running = /is running at (http:\/\/[^/\s]+)/.exec(output);
      if (running) {
        clearTimeout(timer);
        resolve({ server: child, baseUrl: running[1]! });
      }
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`The stand-in backend exited with ${code}: ${output}`));
    });
  });
}

export async function startStandIn(port: number, webRoot: string): Promise<ChildProcess> {
  return (await launchStandIn(port, webRoot)).server;
}

/**
 * Starts the stand-in on a port the system picks as it binds, so no other process can take the
 * port between choosing and binding it. It serves `webRoot` as the files are at each request, so
 * the app may be built into it once the address is known.
 */
export function startStandInOnAnyPort(
  webRoot: string,
): Promise<{ server: ChildProcess; baseUrl: string }> {
  return launchStandIn(0, webRoot);
}

/** A production build of the web app that talks to the stand-in at `baseUrl` and exposes test hooks. */
export function buildWebApp(
  outDir: string,
  baseUrl: string,
  extraEnv: NodeJS.ProcessEnv = {},
): Promise<void> {
  // Each build writes a folder of its own, and the test command builds the embedded page beside
  // this suite: Vite's one-build-per-project guard would refuse the second.
  return run('npx', ['vite', 'build', '--bypass-lock', '--logLevel', 'warn'], {
    ...process.env,
    // The test runner's NODE_ENV would otherwise make this a development build.
    NODE_ENV: 'production',
    TAVRIN_WEB_OUT_DIR: `${repositoryRoot}${outDir}`,
    VITE_BACKEND_URL: baseUrl,
    VITE_E2E_HOOKS: 'true',
    ...extraEnv,
  });
}

/** Ends a stand-in started by `startStandIn` and waits for it. */
export async function stopStandIn(standIn: ChildProcess): Promise<void> {
  if (standIn.exitCode !== null) return;
  const exited = new Promise((resolve) => standIn.once('exit', resolve));
  process.kill(-standIn.pid!, 'SIGTERM');
  await exited;
}
