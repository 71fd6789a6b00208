// The desktop window's engine (WebKitGTK) for benchmarks: its MiniBrowser on a private Xvfb
// display, driven through WebKitWebDriver's W3C protocol.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { freePort } from '../../e2e/support/standInServer';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

export interface WebKitSession {
  /** The MiniBrowser's process id; its web process runs below it. */
  browserPid: number;
  navigate(url: string): Promise<void>;
  /** Runs `body`, the text of an async function's body, in the page and returns its result. */
  run<T>(body: string, args?: unknown[]): Promise<T>;
  close(): Promise<void>;
}

export async function startWebKit(): Promise<WebKitSession> {
  const home = mkdtempSync(join(tmpdir(), 'bench-webkit-'));
  const port = await freePort();
  // Kept away from the real home and session: no D-Bus or accessibility daemons are started.
  const driver = spawn(
    'xvfb-run',
    ['-a', '-s', '-screen 0 1280x900x24', 'WebKitWebDriver', `--port=${port}`],
    {
      env: {
        ...process.env,
        HOME: home,
        XDG_RUNTIME_DIR: home,
        XDG_CACHE_HOME: join(home, 'cache'),
        NO_AT_BRIDGE: '1',
        DBUS_SESSION_BUS_ADDRESS: 'disabled:',
      },
      stdio: 'ignore',
      detached: true,
    },
  );
  let exited = false;
  driver.once('exit', () => (exited = true));
  const stop = () => {
    try {
      process.kill(-driver.pid!, 'SIGTERM');
    } catch {
      // Already gone.
    }
    rmSync(home, { recursive: true, force: true });
  };

  const base = `http://127.0.0.1:${port}`;
  const call = async (method: string, path: string, body?: unknown): Promise<unknown> => {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = (await response.json()) as { value: unknown };
    if (!response.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  try {
    // Up once it answers; if the port was taken meanwhile, the driver exits instead.
    for (;;) {
      if (exited) throw new Error('WebKitWebDriver did not start');
      const ready = await call('GET', '/status').then(
        (status) => (status as { ready?: boolean }).ready === true,
        () => false,
      );
      if (ready) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const { sessionId } = (await call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        },
      },
    })) as { sessionId: string };
    const at = `/session/${sessionId}`;
    await call('POST', `${at}/timeouts`, { script: 600_000, pageLoad: 120_000 });
    const browserPid = Number(
      execFileSync('pgrep', ['-s', String(driver.pid), '-f', MINIBROWSER])
        .toString()
        .trim()
        .split('\n')[0],
    );
    return {
      browserPid,
      async navigate(url) {
        await call('POST', `${at}/url`, { url });
      },
      async run<T>(body: string, args: unknown[] = []) {
        const answer = (await call('POST', `${at}/execute/async`, {
          script: `const done = arguments[arguments.length - 1];
            (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
              .then((value) => done({ value }), (error) => done({ error: String(error) }));`,
          args,
        })) as { value?: T; error?: string };
        if (answer.error) throw new Error(answer.error);
        return answer.value as T;
      },
      async close() {
        await call('DELETE', at).catch(() => {});
        stop();
      },
    };
  } catch (error) {
    stop();
    throw error;
  }
}
