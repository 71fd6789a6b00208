// Benchmark page addition: once the application has put something into #root and the browser has
// painted it, end the process; the exit code carries the time since navigation start in 10 ms.
const root = document.getElementById('root');
const painted = () =>
  new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const mounted = () =>
  new Promise((resolve) => {
    if (!root || root.childElementCount > 0) return resolve();
    new MutationObserver((_, observer) => {
      if (root.childElementCount > 0) {
        observer.disconnect();
        resolve();
      }
    }).observe(root, { childList: true });
  });
mounted()
  .then(painted)
  .then(() => {
    const code = Math.min(250, Math.round(performance.now() / 10));
    return globalThis.__TAVRIN_IPC__.invoke('plugin:process|exit', { code });
  });
