// Starts the application on its embedded default, as ./scripts/run does after installing: the web
// build, the local stand-in backend serving it, and, where a display exists, the desktop window.
// Every process it starts is its own child in a process group of its own, so Ctrl-C, a SIGTERM or
// SIGHUP to this process, or closing the window ends all of them, and it exits only once they are gone.
//   node --import tsx scripts/launch.ts --port N --data-dir DIR [--web-root DIR] [--skip-build]
//                                       [--window PATH | --no-window]
import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { isPortFree, portTakenMessage } from '../backend/cli/portOwner';
import { checkDataFolder, DataFolderError } from '../backend/store/dataFolder';

const root = fileURLToPath(new URL('..', import.meta.url));
const DEFAULT_PORT = 54321;
// How long a child may take to end after SIGTERM before it is killed.
const STOP_GRACE_MS = 5_000;

interface Options {
  port: number;
  dataDir: string;
  webRoot: string;
  build: boolean;
  window: string | null;
}

function fail(message: string, code = 1): never {
  console.error(message);
  process.exit(code);
}

function parseArgs(args: string[]): Options {
  const hasDisplay = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
  const options: Options = {
    port: DEFAULT_PORT,
    dataDir: path.join(root, '.data/backend'),
    webRoot: path.join(root, 'dist'),
    build: true,
    window: hasDisplay ? path.join(root, 'build/native/tavrin-ai') : null,
  };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i]!;
    const value = () => args[++i] ?? fail(`${arg} needs a value`, 2);
    if (arg === '--port') {
      const text = value();
      options.port = Number(text);
      if (!/^\d+$/.test(text) || options.port < 1 || options.port > 65535)
        fail(`The port must be a number from 1 to 65535, not "${text}" (TAVRIN_PORT).`, 2);
    } else if (arg === '--data-dir') options.dataDir = path.resolve(value());
    else if (arg === '--web-root') options.webRoot = path.resolve(value());
    else if (arg === '--skip-build') options.build = false;
    else if (arg === '--window') options.window = path.resolve(value());
    else if (arg === '--no-window') options.window = null;
    else fail(`Unknown option ${arg}`, 2);
  }
  return options;
}

let stopping = false;

/** Starts a child in a process group of its own, so ending it ends whatever it started too. */
function start(command: string, args: string[], options: SpawnOptions = {}): ChildProcess {
  const child = spawn(command, args, { cwd: root, stdio: 'inherit', ...options, detached: true });
  // Its process group has its pid as id.
  if (child.pid !== undefined) groups.add(child.pid);
  return child;
}

const groups = new Set<number>();
// Output of the children still being passed on: their last lines (the stand-in's "stopped") come
// after they have ended.
const outputs: Promise<void>[] = [];

/**
 * Whether a process group still has a running member. Read from /proc, where a member that has
 * ended but is not reaped yet (a zombie) can be told apart; elsewhere, by signal 0.
 */
function groupIsRunning(group: number): boolean {
  try {
    for (const name of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue;
      let stat: string;
      try {
        stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      } catch {
        continue;
      }
      // "pid (command) state ppid pgrp ..."; the command may hold spaces and parentheses.
      const [state, , pgrp] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(pgrp) === group && state !== 'Z') return true;
    }
    return false;
  } catch {
    try {
      process.kill(-group, 0);
      return true;
    } catch {
      return false;
    }
  }
}

/** Signals a child's whole group: what it started (the window's web processes) may outlive it. */
function signalGroup(group: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-group, signal);
  } catch {
    // The group is gone already.
  }
}

async function groupsEnded(deadline: number): Promise<boolean> {
  for (;;) {
    for (const group of groups) if (!groupIsRunning(group)) groups.delete(group);
    if (groups.size === 0) return true;
    if (Date.now() > deadline) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * Ends every child and whatever it started (SIGTERM, then SIGKILL after a grace period) and exits
 * once all of them are gone.
 */
async function stopAll(code: number): Promise<never> {
  if (!stopping) {
    stopping = true;
    for (const group of groups) signalGroup(group, 'SIGTERM');
    if (!(await groupsEnded(Date.now() + STOP_GRACE_MS))) {
      for (const group of groups) signalGroup(group, 'SIGKILL');
      await groupsEnded(Date.now() + 1_000);
    }
    await Promise.race([
      Promise.all(outputs),
      new Promise((resolve) => setTimeout(resolve, 1_000)),
    ]);
    process.exit(code);
  }
  return new Promise<never>(() => {});
}

function runStep(command: string, args: string[], env: NodeJS.ProcessEnv): Promise<void> {
  return new Promise((resolve) => {
    const child = start(command, args, { env });
    child.once('error', (error) => {
      console.error(`${command} could not be started: ${error.message}`);
      void stopAll(1);
    });
    child.once('exit', (code, signal) => {
      if (stopping) return;
      if (code === 0) resolve();
      else {
        console.error(`${[command, ...args].join(' ')} failed (${signal ?? `exit code ${code}`}).`);
        void stopAll(1);
      }
    });
  });
}

async function build(options: Options): Promise<void> {
  const env = { ...process.env };
  // The desktop page (app://localhost) cannot take its backend from where it was loaded.
  if (options.window && options.port !== DEFAULT_PORT && !env.VITE_BACKEND_URL?.trim())
    env.VITE_BACKEND_URL = `http://127.0.0.1:${options.port}`;
  await runStep('npm', ['run', 'build'], env);
  if (!options.window) return;
  const native = path.join(root, 'build/native');
  await runStep('cmake', ['-S', '.', '-B', native, '-DCMAKE_BUILD_TYPE=Release'], env);
  await runStep('cmake', ['--build', native, '-j', String(navigator.hardwareConcurrency)], env);
}

/** Starts the stand-in; resolves once it says it is running. */
function startBackend(options: Options): Promise<ChildProcess> {
  const backend = start(
    process.execPath,
    [
      '--import',
      'tsx',
      path.join(root, 'backend/main.ts'),
      '--port',
      String(options.port),
      '--data-dir',
      options.dataDir,
      '--web-root',
      options.webRoot,
    ],
    { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, TAVRIN_STOP_WITH_PARENT: '1' } },
  );
  return new Promise((resolve) => {
    const lines = createInterface({ input: backend.stdout! });
    outputs.push(new Promise((done) => lines.once('close', () => done())));
    lines.on('line', (line) => {
      console.log(line);
      if (line.includes('is running at')) resolve(backend);
    });
    backend.once('exit', (code) => {
      if (stopping) return;
      // Its own message (a taken port, a damaged file) is already on the console.
      void stopAll(code || 1);
    });
  });
}

function startWindow(binary: string): void {
  if (!fs.existsSync(binary)) {
    console.error(`The desktop window ${binary} has not been built.`);
    void stopAll(1);
    return;
  }
  const window = start(binary, []);
  window.once('error', (error) => {
    console.error(`The desktop window could not be started: ${error.message}`);
    void stopAll(1);
  });
  // Closing the window ends the application.
  window.once('exit', (code) => {
    if (!stopping) void stopAll(code ?? 0);
  });
}

for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'] as const)
  process.on(signal, () => void stopAll(0));

const options = parseArgs(process.argv.slice(2));
// Refused before anything is built, so a second run never rebuilds under the running one.
if (!(await isPortFree(options.port))) fail(portTakenMessage(options.port));
try {
  checkDataFolder(options.dataDir);
} catch (error) {
  if (error instanceof DataFolderError) fail(error.message);
  throw error;
}
if (options.build) await build(options);
await startBackend(options);
if (options.window && !stopping) startWindow(options.window);
