// Starts the application on its embedded default, as ./scripts/run does after installing: the web
// build, the local stand-in backend serving it, and, where a display exists, the desktop window.
// Each build step runs only when what it is built from changed (--skip-build: none; --window PATH:
// a window built elsewhere).
// Every process it starts is its own child in a process group of its own, so Ctrl-C, a SIGTERM or
// SIGHUP to this process, or closing the window ends all of them, and it exits only once they are gone.
//   node --import tsx scripts/launch.ts --port N --data-dir DIR [--web-root DIR] [--skip-build]
//                                       [--window PATH | --no-window]
import { spawn, type ChildProcess, type SpawnOptions } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { isPortFree, portTakenMessage } from '../backend/cli/portOwner';
import { checkDataFolder, DataFolderError } from '../backend/store/dataFolder';
import { isUpToDate, stampFile, webBuildStamp } from './webBuildStamp';

const root = fileURLToPath(new URL('..', import.meta.url));
const DEFAULT_PORT = 54321;
// The window the run command builds and starts where a display exists.
const defaultWindow = path.join(root, 'build/desktop/tavrin-ai');
// How long a child may take to end after SIGTERM before it is killed.
const STOP_GRACE_MS = 5_000;
// How long the children's last output may take to arrive once they have ended.
const OUTPUT_GRACE_MS = 5_000;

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
    window: hasDisplay ? defaultWindow : null,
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
      console.error(`What it started did not end within ${STOP_GRACE_MS / 1000} s; it was killed.`);
      for (const group of groups) signalGroup(group, 'SIGKILL');
      await groupsEnded(Date.now() + 1_000);
    }
    // Once the children are gone their pipes close, and their last lines are passed on; the limit
    // is for a grandchild that left its group holding one open.
    await Promise.race([
      Promise.all(outputs),
      new Promise((resolve) => setTimeout(resolve, OUTPUT_GRACE_MS)),
    ]);
    process.exit(code);
  }
  return new Promise<never>(() => {});
}

/** Runs one build command with its output in a log file; resolves with whether it succeeded. */
function runLogged(command: string, args: string[], env: NodeJS.ProcessEnv, log: string) {
  fs.mkdirSync(path.dirname(log), { recursive: true });
  const output = fs.openSync(log, 'w');
  return new Promise<boolean>((resolve) => {
    const child = start(command, args, { env, stdio: ['ignore', output, output] });
    fs.closeSync(output);
    child.once('error', (error) => {
      fs.appendFileSync(log, `${command} could not be started: ${error.message}\n`);
      resolve(false);
    });
    child.once('exit', (code) => resolve(code === 0));
  });
}

/**
 * One step of the build on one line: what it builds, then how it ended and how long it took. A
 * failed step shows the end of its output and stops the start.
 */
async function buildStep(
  title: string,
  commands: [string, string[]][],
  env: NodeJS.ProcessEnv,
  log: string,
  outcome = () => 'built',
): Promise<void> {
  const began = performance.now();
  process.stdout.write(`${title}: building... `);
  for (const [command, args] of commands) {
    if (await runLogged(command, args, env, log)) continue;
    if (stopping) return stopAll(1);
    const seconds = ((performance.now() - began) / 1000).toFixed(1);
    console.log(`failed after ${seconds} s.`);
    const lines = fs.readFileSync(log, 'utf8').trimEnd().split('\n');
    console.error([...lines.slice(-40), `(the whole output: ${log})`].join('\n'));
    return stopAll(1);
  }
  console.log(`${outcome()} in ${((performance.now() - began) / 1000).toFixed(1)} s.`);
}

const relative = (file: string) => path.relative(root, file) || '.';

/** Builds the web application into `outDir` unless it holds a build of the same inputs already. */
async function buildWeb(title: string, outDir: string, env: NodeJS.ProcessEnv): Promise<void> {
  const stamp = webBuildStamp(root, env);
  const stampPath = stampFile(root, outDir);
  const name = `${title} (${relative(outDir)}/)`;
  if (isUpToDate(outDir, stampPath, stamp)) {
    console.log(`${name}: up to date, nothing to build.`);
    return;
  }
  // A build that fails half-way leaves no stamp behind to vouch for it.
  fs.rmSync(stampPath, { force: true });
  const vite = path.join(root, 'node_modules/vite/bin/vite.js');
  await buildStep(
    name,
    [[process.execPath, [vite, 'build']]],
    { ...env, TAVRIN_WEB_OUT_DIR: outDir },
    path.join(root, 'build/logs', `${path.basename(outDir)}.log`),
  );
  fs.mkdirSync(path.dirname(stampPath), { recursive: true });
  fs.writeFileSync(stampPath, `${stamp}\n`);
}

/**
 * The desktop window alone (no test suites or benchmarks), in a build folder of its own, embedding
 * the desktop page; the build tool then rebuilds only what changed.
 */
async function buildWindow(binary: string, page: string): Promise<void> {
  const folder = path.dirname(binary);
  const name = `The desktop window (${relative(binary)})`;
  const before = fs.statSync(binary, { throwIfNoEntry: false })?.mtimeMs;
  const commands: [string, string[]][] = [];
  if (!fs.existsSync(path.join(folder, 'CMakeCache.txt')))
    commands.push([
      'cmake',
      [
        '-S',
        root,
        '-B',
        folder,
        '-DCMAKE_BUILD_TYPE=Release',
        '-DTAVRIN_BUILD_TESTS=OFF',
        // The page is built by the step before, into a folder of its own.
        '-DTAVRIN_WEB_BUILD=OFF',
        `-DTAVRIN_WEB_DIST=${page}`,
      ],
    ]);
  commands.push([
    'cmake',
    ['--build', folder, '--target', path.basename(binary), '-j', String(os.availableParallelism())],
  ]);
  await buildStep(name, commands, process.env, path.join(root, 'build/logs/desktop.log'), () =>
    fs.statSync(binary).mtimeMs === before ? 'nothing to rebuild, checked' : 'built',
  );
}

async function build(options: Options): Promise<void> {
  // Served over http(s), the page talks to the address it was loaded from, so dist/ suits any port.
  await buildWeb('The web application', options.webRoot, process.env);
  if (options.window !== defaultWindow) return;
  // The desktop page (app://localhost) cannot take its backend from where it was loaded: it is
  // built for this port, into a folder of its own.
  const env = { ...process.env };
  if (!env.VITE_BACKEND_URL?.trim()) env.VITE_BACKEND_URL = `http://127.0.0.1:${options.port}`;
  const page = path.join(root, 'build/desktop-web');
  await buildWeb('The desktop page', page, env);
  await buildWindow(defaultWindow, page);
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
