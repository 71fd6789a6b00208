// A desktop host for the page: the marker and the bridge the native host injects before any page
// script runs. Its answers are plain values (they cross into the page); `pending` commands never
// answer, as a download that is still running. Calls are recorded and host events can be sent.
import type { BrowserContext, Page } from 'playwright-core';

export interface HostCall {
  cmd: string;
  args: Record<string, unknown>;
}

interface HostScript {
  answers: Record<string, unknown>;
  pending: string[];
}

function fakeDesktopHost({ answers, pending }: HostScript) {
  const scope = window as unknown as Record<string, unknown>;
  const callbacks = new Map<number, (message: unknown) => void>();
  const listeners: { event: string; handler: number; eventId: number }[] = [];
  const calls: HostCall[] = [];
  let next = 1;
  scope.__TAVRIN_DESKTOP__ = true;
  scope.__hostCalls = calls;
  scope.__TAVRIN_IPC__ = {
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      if (cmd === 'plugin:event|listen') {
        const eventId = next++;
        listeners.push({ event: String(args.event), handler: Number(args.handler), eventId });
        return eventId;
      }
      if (pending.includes(cmd)) return new Promise(() => {});
      return answers[cmd] ?? null;
    },
    registerCallback: (fn: (message: unknown) => void) => {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id: number) => callbacks.delete(id),
  };
  scope.__emitHostEvent = (event: string, payload: unknown) => {
    for (const listener of listeners)
      if (listener.event === event)
        callbacks.get(listener.handler)?.({ event, id: listener.eventId, payload });
  };
}

/** Every page of `context` opens inside the fake desktop host. */
export async function openInDesktopHost(
  context: BrowserContext,
  host: Partial<HostScript> = {},
): Promise<void> {
  await context.addInitScript(fakeDesktopHost, { answers: {}, pending: [], ...host });
}

/** The host commands the page has called so far. */
export async function hostCalls(page: Page): Promise<HostCall[]> {
  return page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls);
}

/** Sends a host event to the page's listeners of that event. */
export async function emitHostEvent(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(
    ([name, data]) =>
      (
        window as unknown as { __emitHostEvent(event: string, payload: unknown): void }
      ).__emitHostEvent(name as string, data),
    [event, payload] as const,
  );
}
