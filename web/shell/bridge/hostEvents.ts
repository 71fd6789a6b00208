import { hostIpc, invokeHost } from './hostBridge';

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

/** Listens to a host event on any target; the returned function stops listening. */
export async function listenHost<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const ipc = hostIpc();
  const callbackId = ipc.registerCallback((message) => handler(message as HostEvent<T>));
  let eventId: number;
  try {
    eventId = await invokeHost<number>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: callbackId,
    });
  } catch (error) {
    ipc.unregisterCallback(callbackId);
    throw error;
  }
  return async () => {
    ipc.unregisterCallback(callbackId);
    await invokeHost('plugin:event|unlisten', { event, eventId });
  };
}
