// Test-only: a desktop host bridge whose update service the test drives step by step.
import { vi } from 'vitest';
import type { UpdateDownloadEvent } from '@/shell/updates/updateTypes';

export function installFakeUpdateHost() {
  const callbacks = new Map<number, (message: unknown) => void>();
  let nextCallback = 1;
  let channelId: number | null = null;
  let index = 0;
  let finish: { resolve: () => void; reject: (error: Error) => void } | null = null;

  const invoke = vi.fn(async (cmd: string, args?: unknown) => {
    if (cmd === 'plugin:updater|download_and_install') {
      const { onEvent } = JSON.parse(JSON.stringify(args)) as { onEvent: string };
      channelId = Number(onEvent.replace('__CHANNEL__:', ''));
      index = 0;
      return new Promise<void>((resolve, reject) => {
        finish = { resolve, reject };
      });
    }
    return null;
  });
  globalThis.__TAVRIN_DESKTOP__ = true;
  globalThis.__TAVRIN_IPC__ = {
    invoke,
    registerCallback: (fn) => {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id) => void callbacks.delete(id),
  };

  return {
    invoke,
    commands: () => invoke.mock.calls.map(([cmd]) => cmd),
    /** Sends a download event on the channel of the running download. */
    send(event: UpdateDownloadEvent) {
      if (channelId === null) throw new Error('no download running');
      callbacks.get(channelId)?.({ index: index++, message: event });
    },
    succeed() {
      finish?.resolve();
    },
    fail(message: string) {
      finish?.reject(new Error(message));
    },
    remove() {
      delete globalThis.__TAVRIN_DESKTOP__;
      delete globalThis.__TAVRIN_IPC__;
    },
  };
}
