import { vi } from 'vitest';

type Answer = (args: unknown) => unknown;

/**
 * Puts a desktop host bridge on the page: commands are recorded and answered by `answers`, event
 * listeners are kept so a test can emit host events.
 */
export function installFakeHostBridge(answers: Record<string, Answer> = {}) {
  const callbacks = new Map<number, (message: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextId = 1;
  const invoke = vi.fn(async (cmd: string, args?: unknown) => {
    if (cmd === 'plugin:event|listen') {
      const { event, handler } = args as { event: string; handler: number };
      const eventId = nextId++;
      listeners.set(eventId, { event, handler });
      return eventId;
    }
    if (cmd === 'plugin:event|unlisten') {
      listeners.delete((args as { eventId: number }).eventId);
      return null;
    }
    const answer = answers[cmd];
    return answer ? answer(args) : null;
  });
  globalThis.__TAVRIN_DESKTOP__ = true;
  globalThis.__TAVRIN_IPC__ = {
    invoke,
    registerCallback: (fn) => {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
  };
  return {
    invoke,
    listeners,
    /** Sends a host event to every page listener of that event. */
    emit(event: string, payload: unknown) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) callbacks.get(listener.handler)?.({ event, id, payload });
      }
    },
    commands: () => invoke.mock.calls.map(([cmd]) => cmd),
  };
}

export function removeHostBridge(): void {
  delete globalThis.__TAVRIN_DESKTOP__;
  delete globalThis.__TAVRIN_IPC__;
}
