// Runs inside a benchmark page: how long the main thread kept a queued message waiting.

/** Longest stretch the main thread gave no turn to a queued message, and the long tasks it saw. */
export function watchMainThread() {
  const channel = new MessageChannel();
  let last = performance.now();
  let longest = 0;
  let running = true;
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    if (running) channel.port2.postMessage(null);
  };
  channel.port2.postMessage(null);
  const longTasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longTasks.push(entry.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  return {
    stop() {
      running = false;
      observer.disconnect();
      channel.port1.close();
      return {
        longestGapMs: longest,
        longestTaskMs: Math.max(0, ...longTasks),
        longTasks: longTasks.length,
      };
    },
  };
}
