// Benchmark page addition: once the page shows its first screen a person can use (the sign-in form;
// on the empty page its one paragraph) and the browser has painted it, end the process; the exit
// code carries the time since navigation start in 10 ms. Before that, where the page's time went
// is written to Downloads/first-render.json.
const root = document.getElementById('root');
const firstScreen = '[data-testid="login-form"], [data-first-screen]';
const painted = () =>
  new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const filled = () => root?.childElementCount > 0;
const shown = () => root?.querySelector(firstScreen);
const observed = (done) =>
  new Promise((resolve) => {
    if (!root || done()) return resolve(performance.now());
    new MutationObserver((_, observer) => {
      if (!done()) return;
      observer.disconnect();
      resolve(performance.now());
    }).observe(root, { childList: true, subtree: true });
  });

// The page's main thread, sampled by a 10 ms timer until the first render: every gap of more
// than 50 ms between two ticks is a block (a long task, or rendering work of the engine).
const blocks = [];
let lastTick = performance.now();
let ticking = true;
const tick = () => {
  const now = performance.now();
  if (now - lastTick > 50) blocks.push([Math.round(lastTick), Math.round(now - lastTick)]);
  lastTick = now;
  if (ticking) setTimeout(tick, 10);
};
setTimeout(tick, 10);

let mountedAt = 0;
let firstScreenAt = 0;
async function writeTimings(rendered) {
  const ipc = globalThis.__TAVRIN_IPC__;
  const [navigation] = performance.getEntriesByType('navigation');
  const scripts = performance
    .getEntriesByType('resource')
    .filter((entry) => entry.initiatorType === 'script' || entry.name.endsWith('.js'));
  const timings = {
    timeOrigin: Math.round(performance.timeOrigin),
    pageResponse: Math.round(navigation?.responseEnd ?? 0),
    domContentLoaded: Math.round(navigation?.domContentLoadedEventEnd ?? 0),
    // 0 while the page is still loading (the load event waits for every resource asked for so far).
    loaded: Math.round(navigation?.loadEventEnd ?? 0),
    firstContentfulPaint: Math.round(
      performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? 0,
    ),
    blocks,
    scripts: scripts.length,
    scriptBytes: scripts.reduce((sum, entry) => sum + (entry.decodedBodySize || 0), 0),
    lastScriptLoaded: Math.round(Math.max(0, ...scripts.map((entry) => entry.responseEnd))),
    firstRender: Math.round(rendered),
    // #root filled (the spinner while the session is read), then the first screen in the DOM.
    mounted: Math.round(mountedAt),
    firstScreen: Math.round(firstScreenAt),
  };
  const folder = await ipc.invoke('plugin:path|resolve_directory', { directory: 7 });
  await ipc.invoke('plugin:fs|write_file', new TextEncoder().encode(JSON.stringify(timings)), {
    headers: { path: encodeURIComponent(`${folder}/first-render.json`) },
  });
}

void observed(filled).then((at) => (mountedAt = at));
observed(shown)
  .then((at) => (firstScreenAt = at))
  .then(painted)
  .then(async () => {
    const rendered = performance.now();
    ticking = false;
    await writeTimings(rendered).catch(() => {});
    const code = Math.min(250, Math.round(rendered / 10));
    return globalThis.__TAVRIN_IPC__.invoke('plugin:process|exit', { code });
  });
