// Checks the desktop host from inside its own page, then ends the process through the bridge:
// exit code 10 + failures on a fresh profile, 20 + failures when the first run's storage is back.
const ipc = globalThis.__TAVRIN_IPC__;
const results = [];
const list = document.getElementById('results');

function record(name, ok, detail = '') {
  results.push({ name: detail ? `${name} (${detail})` : name, ok });
  const item = document.createElement('li');
  item.className = ok ? 'pass' : 'fail';
  item.textContent = `${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ` — ${detail}` : ''}`;
  list.append(item);
}

async function check(name, body) {
  try {
    const outcome = await body();
    record(name, outcome === true, outcome === true ? '' : String(outcome));
  } catch (error) {
    record(name, false, `threw ${String(error)}`);
  }
}

async function rejection(promise) {
  try {
    await promise;
    return '<resolved>';
  } catch (error) {
    return error;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('probe', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('kv');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function idb(db, mode, action) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction('kv', mode);
    const request = action(tx.objectStore('kv'));
    tx.oncomplete = () => resolve(request.result);
    tx.onerror = () => reject(tx.error);
  });
}

async function main() {
  await check(
    'bridge and marker flag exist before page scripts',
    () => window.__bridgeSeenEarly === true,
  );
  await check(
    'the page starts at the root route',
    () => location.href === 'app://localhost/' || location.href,
  );
  await check(
    'secure context with crypto',
    () => isSecureContext && crypto.randomUUID().length === 36,
  );
  await check(
    'plugin:app|version answers 0.1.4',
    async () => (await ipc.invoke('plugin:app|version')) === '0.1.4' || 'wrong',
  );
  await check(
    'plugin:app|name and identifier',
    async () =>
      (await ipc.invoke('plugin:app|name')) === 'Tavrin AI' &&
      (await ipc.invoke('plugin:app|identifier')) === 'com.tavrin.ai',
  );
  await check(
    'plugin:app|bundle_type reports none',
    async () => (await ipc.invoke('plugin:app|bundle_type')) === null,
  );
  await check(
    'raw-byte arguments with headers reach the host',
    async () =>
      (await ipc.invoke('plugin:app|version', new Uint8Array([1, 2, 3]), {
        headers: { path: 'x' },
      })) === '0.1.4',
  );
  await check('plugin:dialog|open is refused by the ACL', async () => {
    const error = await rejection(ipc.invoke('plugin:dialog|open', {}));
    return error === 'Command plugin:dialog|open not allowed by ACL' || error;
  });
  await check('an unknown plugin is refused by the ACL', async () => {
    const error = await rejection(ipc.invoke('plugin:nope|x'));
    return error === 'Command plugin:nope|x not allowed by ACL' || error;
  });
  await check('a granted command this host lacks answers not supported', async () => {
    const error = await rejection(ipc.invoke('plugin:menu|new', {}));
    return error === 'Command plugin:menu|new is not supported by this host' || error;
  });
  await check('malformed calls are refused, never crash', async () => {
    const bad = await fetch('/__tavrin_ipc__/' + encodeURIComponent('plugin:app|version'), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'Tavrin-Ipc': '1' },
      body: '{"broken',
    });
    const noName = await fetch('/__tavrin_ipc__/', { method: 'POST', body: '{}' });
    const badUtf8 = await fetch('/__tavrin_ipc__/plugin%3Aapp%7Cversion%FF', {
      method: 'POST',
      body: '{}',
    });
    const get = await fetch('/__tavrin_ipc__/plugin%3Aapp%7Cversion');
    const missingArg = await rejection(ipc.invoke('plugin:event|listen', { event: 'x' }));
    return (
      (bad.status === 400 &&
        noName.status === 400 &&
        badUtf8.status === 400 &&
        get.status === 405 &&
        missingArg === 'invalid argument handler') ||
      `${bad.status} ${noName.status} ${badUtf8.status} ${get.status} ${missingArg}`
    );
  });
  await check('events reach listeners until unlisten', async () => {
    const seen = [];
    const handler = ipc.registerCallback((message) => seen.push(message));
    const eventId = await ipc.invoke('plugin:event|listen', {
      event: 'probe-event',
      target: { kind: 'Any' },
      handler,
    });
    await ipc.invoke('plugin:event|emit', { event: 'probe-event', payload: { n: 1 } });
    await ipc.invoke('plugin:event|emit_to', {
      target: { kind: 'WebviewWindow', label: 'main' },
      event: 'probe-event',
      payload: 2,
    });
    await ipc.invoke('plugin:event|emit_to', {
      target: { kind: 'Window', label: 'other' },
      event: 'probe-event',
      payload: 3,
    });
    await sleep(150);
    await ipc.invoke('plugin:event|unlisten', { event: 'probe-event', eventId });
    await ipc.invoke('plugin:event|emit', { event: 'probe-event', payload: { n: 4 } });
    await sleep(150);
    const ok =
      typeof eventId === 'number' &&
      seen.length === 2 &&
      seen[0].event === 'probe-event' &&
      seen[0].id === eventId &&
      seen[0].payload.n === 1 &&
      seen[1].payload === 2;
    return ok || JSON.stringify(seen);
  });
  await check('invalid event names are refused', async () =>
    (await rejection(ipc.invoke('plugin:event|emit', { event: 'no spaces' }))).startsWith(
      'Event name must',
    ),
  );
  await check('routes fall back to the page shell', async () => {
    const app = await fetch('/app');
    const snip = await fetch('/snip/0b9d2f4e');
    const text = await app.text();
    return (
      (app.ok &&
        snip.ok &&
        text.includes('Host probe') &&
        app.headers.get('Content-Type') === 'text/html') ||
      `${app.status} ${app.headers.get('Content-Type')}`
    );
  });
  await check('no content-security-policy header, media types by name', async () => {
    const page = await fetch('/');
    const script = await fetch('/probe.js');
    return (
      (!page.headers.has('Content-Security-Policy') &&
        script.headers.get('Content-Type') === 'text/javascript') ||
      script.headers.get('Content-Type')
    );
  });
  await check('module imports and WebAssembly streaming', async () => {
    const { answer } = await import('/sub/module.js');
    const { instance } = await WebAssembly.instantiateStreaming(fetch('/add.wasm'));
    return (answer === 42 && instance.exports.add(2, 3) === 5) || 'wrong values';
  });

  await check('files are written into Downloads and nowhere else', async () => {
    const downloads = await ipc.invoke('plugin:path|resolve_directory', { directory: 7 });
    const write = (path, text) =>
      ipc.invoke('plugin:fs|write_file', new TextEncoder().encode(text), {
        headers: { path: encodeURIComponent(path), options: JSON.stringify({}) },
      });
    const written = await write(`${downloads}/probe-export.json`, '{"ok":true}');
    const outside = await rejection(write('/etc/tavrin-probe.txt', 'x'));
    const escape = await rejection(write(`${downloads}/../escape.txt`, 'x'));
    const folder = await rejection(write(`${downloads}/sub/x.txt`, 'x'));
    return (
      (written === null &&
        outside === 'forbidden path: /etc/tavrin-probe.txt' &&
        escape === `forbidden path: ${downloads}/../escape.txt` &&
        folder.startsWith('forbidden path: ')) ||
      `${written} | ${outside} | ${escape} | ${folder}`
    );
  });
  await check("a sandboxed frame's commands are refused", async () => {
    const downloads = await ipc.invoke('plugin:path|resolve_directory', { directory: 7 });
    const target = encodeURIComponent(`${downloads}/sandboxed.txt`);
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.src = `/sandboxed.html?target=${encodeURIComponent(target)}`;
    const answer = new Promise((resolve) => {
      addEventListener('message', (event) => event.data.statuses && resolve(event.data));
    });
    document.body.append(frame);
    const { statuses } = await answer;
    frame.remove();
    // A no-cors answer is opaque, so what counts is what the host did: no entry to start at
    // login, the process still running (this check goes on) and no file (checked by the script).
    const [cors, ...blind] = statuses;
    const enabled = await ipc.invoke('plugin:autostart|is_enabled');
    return (
      ((cors === 'error' || cors === 403) &&
        blind.every((s) => s === 'sent' || s === 'error') &&
        enabled === false) ||
      JSON.stringify({ statuses, enabled })
    );
  });
  await check('only mail, telephone and web links may be opened', async () => {
    const file = await rejection(
      ipc.invoke('plugin:opener|open_url', { url: 'file:///etc/passwd' }),
    );
    const script = await rejection(
      ipc.invoke('plugin:opener|open_url', { url: 'javascript:alert(1)' }),
    );
    return (
      (file === 'Not allowed to open url file:///etc/passwd' &&
        script === 'Not allowed to open url javascript:alert(1)') ||
      `${file} | ${script}`
    );
  });

  // Storage that must survive a restart.
  const db = await openDatabase();
  const stored = localStorage.getItem('probe-run');
  const storedDb = await idb(db, 'readonly', (s) => s.get('probe-run'));
  const secondRun = stored !== null;
  if (secondRun) {
    await check(
      'localStorage and IndexedDB persist across starts',
      () => (stored === 'first' && storedDb === 'first') || `${stored} ${storedDb}`,
    );
  } else {
    localStorage.setItem('probe-run', 'first');
    await idb(db, 'readwrite', (s) => s.put('first', 'probe-run'));
    await check('storage written', () => localStorage.getItem('probe-run') === 'first');
  }
  db.close();

  const failed = results.filter((r) => !r.ok).length;
  const names = results.filter((r) => !r.ok).map((r) => r.name);
  if (failed) {
    // Where the test script finds what failed.
    const downloads = await ipc.invoke('plugin:path|resolve_directory', { directory: 7 });
    await ipc
      .invoke('plugin:fs|write_file', new TextEncoder().encode(names.join('\n')), {
        headers: { path: encodeURIComponent(`${downloads}/probe-failures.txt`) },
      })
      .catch(() => {});
  }
  document.title = `${results.length - failed} passed, ${failed} failed${failed ? `: ${names.join('; ')}` : ''}`;
  // Leave failures on screen for a moment so the test's screenshot shows them.
  await sleep(failed ? 1500 : 300);
  await ipc.invoke('plugin:process|exit', { code: (secondRun ? 20 : 10) + failed });
}

// Modes chosen by the URL the probe host was started with (the cold-start deep link).
async function downloadsFile(name, text) {
  const downloads = await ipc.invoke('plugin:path|resolve_directory', { directory: 7 });
  await ipc.invoke('plugin:fs|write_file', new TextEncoder().encode(text), {
    headers: { path: encodeURIComponent(`${downloads}/${name}`) },
  });
}

// Waits for a deep link handed over by a later start, writes it to Downloads and ends with 30.
async function handOverMode() {
  const handler = ipc.registerCallback(async (message) => {
    await downloadsFile('deep-link.json', JSON.stringify(message.payload));
    await ipc.invoke('plugin:process|exit', { code: 30 });
  });
  await ipc.invoke('plugin:event|listen', {
    event: 'deep-link://new-url',
    target: { kind: 'Any' },
    handler,
  });
  await downloadsFile('ready.txt', 'ready');
}

// Checks for an update, downloads and installs it and restarts; a failure ends with 31.
async function updateMode() {
  const events = [];
  try {
    const info = await ipc.invoke('plugin:updater|check', {});
    if (!info) {
      await downloadsFile('update-result.json', JSON.stringify({ found: false }));
      await ipc.invoke('plugin:process|exit', { code: 32 });
      return;
    }
    const channel = ipc.registerCallback((message) => events.push(message));
    await ipc.invoke('plugin:updater|download_and_install', {
      onEvent: `__CHANNEL__:${channel}`,
      rid: info.rid,
    });
    await downloadsFile('update-result.json', JSON.stringify({ info, events }));
    await ipc.invoke('plugin:process|restart');
  } catch (error) {
    await downloadsFile('update-result.json', JSON.stringify({ error: String(error), events }));
    await ipc.invoke('plugin:process|exit', { code: 31 });
  }
}

async function start() {
  const current = await ipc.invoke('plugin:deep-link|get_current');
  const mode = Array.isArray(current) ? current[0] : null;
  if (mode === 'tavrin://probe/hand-over') return handOverMode();
  if (mode === 'tavrin://probe/update') return updateMode();
  return main();
}

start().catch(async (error) => {
  record('probe crashed', false, String(error));
  await sleep(1500);
  await ipc.invoke('plugin:process|exit', { code: 99 });
});
