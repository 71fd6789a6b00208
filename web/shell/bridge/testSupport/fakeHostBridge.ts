import { vi } from 'vitest';

/**
 * Puts a desktop host bridge on the page, as the host injects it. Commands are recorded and
 * answered from `answers`: a function is called with the arguments, an Error fails the command,
 * any other value is the result; a command without an answer gets null. Page callbacks (channels,
 * event handlers) and event listeners are kept, so a test can play the host's messages.
 */
export function installFakeHostBridge(answers: Record<string, unknown> = {}) {
  const callbacks = new Map<number, (message: unknown) => void>();
  const listeners = new Map<number, { event: string; handler: number }>();
  let nextId = 1;
  const invoke = vi.fn(
    async (cmd: string, args?: unknown, _options?: unknown): Promise<unknown> => {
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
      if (typeof answer === 'function') return (answer as (args: unknown) => unknown)(args);
      if (answer instanceof Error) throw answer;
      return answer ?? null;
    },
  );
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
    callbacks,
    listeners,
    commands: () => invoke.mock.calls.map(([cmd]) => cmd),
    /** Sends a message to the page callback with this id, as the host does on a channel. */
    send(id: number, message: unknown) {
      callbacks.get(id)?.(message);
    },
    /** Sends a host event to every page listener of that event. */
    emit(event: string, payload: unknown) {
      for (const [id, listener] of listeners) {
        if (listener.event === event) callbacks.get(listener.handler)?.({ event, id, payload });
      }
    },
  };
}

export type FakeHostBridge = ReturnType<typeof installFakeHostBridge>;

/** Takes the bridge away again: the page is in a browser. */
export function removeHostBridge(): void {
  delete globalThis.__TAVRIN_DESKTOP__;
  delete globalThis.__TAVRIN_IPC__;
}
