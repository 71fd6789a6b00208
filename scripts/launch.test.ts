import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { isPortFree } from '../backend/cli/portOwner';
import { ANON_KEY, temporaryFolder } from '../backend/testSupport/harness';
import { WEB_BUILD_INPUTS } from './webBuildStamp';

const root = fileURLToPath(new URL('..', import.meta.url));
const launcher = path.join(root, 'scripts/launch.ts');

interface Launched {
  child: ChildProcess;
  output: () => string;
  errors: () => string;
  exit: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;
}

async function freePort(): Promise<number> {
  const server = net.createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as net.AddressInfo).port;
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const started: ChildProcess[] = [];

/**
 * The run command's start-up, the web build skipped unless `build` is set; in a process group of
 * its own, as in a shell.
 */
function launch(
  args: string[],
  options: { uid?: number; build?: boolean; script?: string } = {},
): Launched {
  const command = [process.execPath, '--import', 'tsx', options.script ?? launcher, '--no-window'];
  const full = [...command, ...(options.build ? [] : ['--skip-build']), ...args];
  const cwd = path.dirname(path.dirname(options.script ?? launcher));
  const child =
    options.uid === undefined
      ? spawn(full[0]!, full.slice(1), { cwd, detached: true })
      : spawn('setpriv', [`--reuid=${options.uid}`, '--regid=65534', '--clear-groups', ...full], {
          cwd,
          detached: true,
        });
  started.push(child);
  let output = '';
  let errors = '';
  child.stdout!.on('data', (chunk: Buffer) => (output += chunk.toString()));
  child.stderr!.on('data', (chunk: Buffer) => (errors += chunk.toString()));
  // 'close' rather than 'exit': the last lines (the stand-in's "stopped") may still be in the pipe
  // when the process has ended.
  const exit = new Promise<{ code: number | null; signal: NodeJS.Signals | null }>((resolve) =>
    child.once('close', (code, signal) => resolve({ code, signal })),
  );
  return { child, output: () => output, errors: () => errors, exit };
}

async function until(check: () => boolean, what: string, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`Timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Whether a process still runs; one that has ended but is not reaped yet (a zombie) does not. */
function isAlive(pid: number): boolean {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

/** Every process below `pid`, read from /proc. */
function descendants(pid: number): number[] {
  let listed: string;
  try {
    listed = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8');
  } catch {
    return [];
  }
  const direct = listed.trim().split(/\s+/).filter(Boolean).map(Number);
  return direct.flatMap((child) => [child, ...descendants(child)]);
}

async function running(
  port: number,
  dataDir: string,
  extra: string[] = [],
): Promise<Launched & { processes: number[] }> {
  const app = launch(['--port', String(port), '--data-dir', dataDir, ...extra]);
  await until(() => app.output().includes(`running at http://127.0.0.1:${port}/`), 'the start');
  return { ...app, processes: descendants(app.child.pid!) };
}

afterEach(() => {
  for (const child of started.splice(0)) {
    if (child.exitCode === null && child.signalCode === null) process.kill(-child.pid!, 'SIGKILL');
  }
});

describe('the run command', () => {
  it.each([
    ['a SIGTERM to its process', (pid: number) => process.kill(pid, 'SIGTERM')],
    ['Ctrl-C in its terminal', (pid: number) => process.kill(-pid, 'SIGINT')],
    ['a SIGHUP when its terminal closes', (pid: number) => process.kill(pid, 'SIGHUP')],
  ])('ends everything it started on %s and frees the port', async (_, stop) => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const port = await freePort();
      const app = await running(port, path.join(folder.path, 'data'));
      expect(app.processes.length).toBeGreaterThan(0);
      stop(app.child.pid!);
      const { code } = await app.exit;
      expect(code).toBe(0);
      expect(await isPortFree(port)).toBe(true);
      // The launcher's own helper (the TypeScript loader's compiler) ends just after it.
      await until(() => !app.processes.some(isAlive), 'every process to end', 1_000).catch(
        () => {},
      );
      expect(app.processes.filter(isAlive)).toEqual([]);
      expect(app.errors()).toBe('');
      expect(
        app.output().match(/Tavrin AI stopped; port \d+ is free again\./g),
        app.output(),
      ).toHaveLength(1);
    } finally {
      folder.remove();
    }
  });

  it('kills a child that ignores the end signal once its grace is over, and says so', async () => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const window = path.join(folder.path, 'stubborn-window');
      const ready = path.join(folder.path, 'ready');
      fs.writeFileSync(
        window,
        `#!/bin/sh\ntrap '' TERM\ntouch '${ready}'\nwhile :; do sleep 1; done\n`,
        {
          mode: 0o755,
        },
      );
      const port = await freePort();
      const app = await running(port, path.join(folder.path, 'data'), ['--window', window]);
      await until(() => fs.existsSync(ready), 'the window to start');
      const processes = descendants(app.child.pid!);
      process.kill(app.child.pid!, 'SIGTERM');
      expect((await app.exit).code).toBe(0);
      expect(app.errors()).toBe('What it started did not end within 5 s; it was killed.\n');
      expect(processes.filter(isAlive)).toEqual([]);
      expect(await isPortFree(port)).toBe(true);
    } finally {
      folder.remove();
    }
  });

  it('prints each mail the stand-in sends with its links and names the mailbox page', async () => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const port = await freePort();
      const app = await running(port, path.join(folder.path, 'data'));
      const mailbox = `http://127.0.0.1:${port}/mailbox`;
      // The two start lines may reach the pipe in separate reads.
      await until(
        () =>
          app
            .output()
            .includes(`Mails it sends (sign-up confirmations, password resets): ${mailbox}`),
        'the mailbox line',
      );
      const signUp = await fetch(`http://127.0.0.1:${port}/auth/v1/signup`, {
        method: 'POST',
        headers: { apikey: ANON_KEY, 'Content-Type': 'application/json' },
        body: JSON.stringify({ email: 'ada@example.com', password: 'correct horse' }),
      });
      expect(signUp.status).toBe(200);
      await until(() => app.output().includes('(every mail:'), 'the mail on the console');
      expect(app.output()).toMatch(
        new RegExp(
          `Mail to ada@example\\.com: Confirm your signup\\n  http://127\\.0\\.0\\.1:${port}/auth/v1/verify\\?token=\\w+&type=signup\\S*\\n  \\(every mail: ${mailbox.replaceAll('.', '\\.')}\\)`,
        ),
      );
      process.kill(app.child.pid!, 'SIGTERM');
      expect((await app.exit).code).toBe(0);
    } finally {
      folder.remove();
    }
  });

  it('leaves no stand-in behind even when it is killed outright', async () => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const port = await freePort();
      const app = await running(port, path.join(folder.path, 'data'));
      process.kill(app.child.pid!, 'SIGKILL');
      await app.exit;
      await until(() => app.processes.every((pid) => !isAlive(pid)), 'the stand-in to end', 3_000);
      expect(await isPortFree(port)).toBe(true);
    } finally {
      folder.remove();
    }
  });

  it('refuses a second start on the same port, naming the one that holds it', async () => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const port = await freePort();
      const first = await running(port, path.join(folder.path, 'data'));
      const second = launch([
        '--port',
        String(port),
        '--data-dir',
        path.join(folder.path, 'other'),
      ]);
      expect((await second.exit).code).toBe(1);
      const backendPid = first.processes[0]!;
      expect(second.errors()).toContain(
        `Port ${port} on 127.0.0.1 is already taken by another running Tavrin AI (process ${backendPid}:`,
      );
      expect(second.output()).toBe('');
      expect(fs.existsSync(path.join(folder.path, 'other'))).toBe(false);
      // The first one is untouched.
      const answer = await fetch(`http://127.0.0.1:${port}/updates/latest.json`);
      expect(answer.status).toBe(204);
      process.kill(first.child.pid!, 'SIGTERM');
      expect((await first.exit).code).toBe(0);
    } finally {
      folder.remove();
    }
  });
});

describe('the run command builds only what changed', () => {
  // What the build reads and what runs it: a copy lets a source change without touching the repository.
  const copied = [...WEB_BUILD_INPUTS, 'backend', 'scripts'];

  async function startAndStop(copy: string, data: string): Promise<string> {
    const port = await freePort();
    const app = launch(['--port', String(port), '--data-dir', data], {
      build: true,
      script: path.join(copy, 'scripts/launch.ts'),
    });
    await until(
      () =>
        app.output().includes(`running at http://127.0.0.1:${port}/`) ||
        app.child.exitCode !== null,
      'the start',
      600_000,
    );
    const page = await fetch(`http://127.0.0.1:${port}/`);
    expect(await page.text()).toContain('<div id="root">');
    process.kill(app.child.pid!, 'SIGTERM');
    expect((await app.exit).code).toBe(0);
    expect(app.errors()).toBe('');
    return app.output();
  }

  it('a second start builds nothing; a changed web source rebuilds the web application', async () => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const copy = path.join(folder.path, 'repository');
      for (const item of copied)
        fs.cpSync(path.join(root, item), path.join(copy, item), { recursive: true });
      fs.symlinkSync(path.join(root, 'node_modules'), path.join(copy, 'node_modules'));
      const data = path.join(folder.path, 'data');

      expect(await startAndStop(copy, data)).toMatch(
        /The web application \(dist\/\): building\.\.\. built in [\d.]+ s\./,
      );
      expect(await startAndStop(copy, data)).toContain(
        'The web application (dist/): up to date, nothing to build.',
      );
      const main = path.join(copy, 'web/app/main.tsx');
      fs.appendFileSync(main, '\n// One more line.\n');
      const rebuilt = await startAndStop(copy, data);
      expect(rebuilt).toMatch(/The web application \(dist\/\): building\.\.\. built in/);
      expect(fs.readFileSync(path.join(copy, 'dist/index.html'), 'utf8')).toContain('/assets/');
    } finally {
      folder.remove();
    }
  }, 1_200_000);
});

describe('the run command refuses bad input', () => {
  const garbage = Buffer.from('this is no database at all, just some text\n'.repeat(100));
  // A real header over pages of nonsense.
  const damaged = Buffer.concat([Buffer.from('SQLite format 3\0', 'latin1'), garbage]);

  const snapshot = (folder: string) =>
    fs.existsSync(folder)
      ? Object.fromEntries(
          fs.readdirSync(folder).map((name) => [name, fs.readFileSync(path.join(folder, name))]),
        )
      : null;

  it.each([
    {
      name: 'a damaged database file',
      prepare: (data: string) => fs.writeFileSync(path.join(data, 'backend.sqlite'), garbage),
      message: (data: string) =>
        `The database file ${path.join(data, 'backend.sqlite')} is damaged or not a database.`,
    },
    {
      name: 'a database file damaged past its header',
      prepare: (data: string) => fs.writeFileSync(path.join(data, 'backend.sqlite'), damaged),
      message: (data: string) =>
        `The database file ${path.join(data, 'backend.sqlite')} is damaged or not a database`,
    },
    {
      name: 'a damaged database file beside a good signing key',
      prepare: (data: string) => {
        fs.writeFileSync(path.join(data, 'jwt-secret'), `${'ab'.repeat(32)}\n`, { mode: 0o600 });
        fs.writeFileSync(path.join(data, 'backend.sqlite'), garbage);
      },
      message: (data: string) => `The database file ${path.join(data, 'backend.sqlite')}`,
    },
    {
      name: 'a data folder that is a file',
      prepare: (data: string) => {
        fs.rmdirSync(data);
        fs.writeFileSync(data, 'notes');
      },
      message: (data: string) => `The data folder ${data} is not a folder.`,
    },
  ])('$name: a message naming it, exit 1, nothing changed', async ({ prepare, message }) => {
    const folder = temporaryFolder('tavrin-run-');
    try {
      const data = path.join(folder.path, 'data');
      fs.mkdirSync(data);
      prepare(data);
      const before = fs.statSync(data).isDirectory() ? snapshot(data) : fs.readFileSync(data);
      const port = await freePort();
      const app = launch(['--port', String(port), '--data-dir', data]);
      expect((await app.exit).code).toBe(1);
      expect(app.errors()).toContain(message(data));
      expect(app.output()).not.toContain('is running at');
      const after = fs.statSync(data).isDirectory() ? snapshot(data) : fs.readFileSync(data);
      expect(after).toEqual(before);
      expect(await isPortFree(port)).toBe(true);
    } finally {
      folder.remove();
    }
  });

  it('a port another program holds: a message naming that program, exit 1', async () => {
    const folder = temporaryFolder('tavrin-run-');
    const holder = net.createServer();
    try {
      await new Promise<void>((resolve) => holder.listen(0, '127.0.0.1', resolve));
      const port = (holder.address() as net.AddressInfo).port;
      const app = launch(['--port', String(port), '--data-dir', path.join(folder.path, 'data')]);
      expect((await app.exit).code).toBe(1);
      expect(app.errors()).toContain(
        `Port ${port} on 127.0.0.1 is already taken by process ${process.pid} (`,
      );
      expect(app.errors()).toContain('choose another port with TAVRIN_PORT');
    } finally {
      holder.close();
      folder.remove();
    }
  });

  it.runIf(process.getuid?.() === 0)(
    'a data folder that is not writable: a message naming it, exit 1',
    async () => {
      // Root may write anywhere, so the command runs as an unprivileged user here.
      const parent = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-run-'));
      try {
        fs.chmodSync(parent, 0o755);
        const data = path.join(parent, 'data');
        fs.mkdirSync(data, { mode: 0o555 });
        fs.chmodSync(data, 0o555);
        const app = launch(['--port', String(await freePort()), '--data-dir', data], {
          uid: 65534,
        });
        expect((await app.exit).code).toBe(1);
        expect(app.errors()).toContain(`The data folder ${data} is not writable (EACCES).`);
        expect(fs.readdirSync(data)).toEqual([]);
      } finally {
        fs.rmSync(parent, { recursive: true, force: true });
      }
    },
  );

  it('a port that is no port: exit 2 with the setting named', async () => {
    const app = launch(['--port', 'abc', '--data-dir', '/nonexistent']);
    expect((await app.exit).code).toBe(2);
    expect(app.errors()).toContain('not "abc" (TAVRIN_PORT)');
  });
});
