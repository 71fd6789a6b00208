// A zero timer lets the page run too, but Chromium holds a timer set from a timer's own callback
// back to 4 ms once a few are chained, which a long loop yielding every few tens of milliseconds
// pays every time. A posted message comes back as a task of its own within a tenth of that, and
// input and drawing still go first.

let channel: MessagePort | null = null;
const waiting: (() => void)[] = [];

function port(): MessagePort {
  if (!channel) {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => waiting.shift()?.();
    // Nothing is owed to a waiter once the process ends (tests run in one).
    (port1 as { unref?: () => void }).unref?.();
    channel = port2;
  }
  return channel;
}

/** Settles in a task of its own, after what the page has waiting (input, a frame). */
export function yieldToPage(): Promise<void> {
  if (typeof MessageChannel === 'undefined')
    return new Promise((resolve) => setTimeout(resolve, 0));
  return new Promise((resolve) => {
    waiting.push(resolve);
    port().postMessage(null);
  });
}
