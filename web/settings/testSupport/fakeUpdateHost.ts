// Test-only: a desktop host whose update service the test drives step by step.
import type { UpdateDownloadEvent } from '@/shell/updates/updateTypes';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';

export function installFakeUpdateHost() {
  let channelId: number | null = null;
  let index = 0;
  let finish: { resolve: () => void; reject: (error: Error) => void } | null = null;

  const host = installFakeHostBridge({
    'plugin:updater|download_and_install': (args: unknown) => {
      const { onEvent } = JSON.parse(JSON.stringify(args)) as { onEvent: string };
      channelId = Number(onEvent.replace('__CHANNEL__:', ''));
      index = 0;
      return new Promise<void>((resolve, reject) => {
        finish = { resolve, reject };
      });
    },
  });

  return {
    invoke: host.invoke,
    commands: host.commands,
    /** Sends a download event on the channel of the running download. */
    send(event: UpdateDownloadEvent) {
      if (channelId === null) throw new Error('no download running');
      host.send(channelId, { index: index++, message: event });
    },
    succeed() {
      finish?.resolve();
    },
    fail(message: string) {
      finish?.reject(new Error(message));
    },
    remove: removeHostBridge,
  };
}
