// The page's only road to the desktop host. The host injects `__TAVRIN_IPC__` and the marker flag
// before any page script runs; in a browser both are absent and callers take their fallbacks.

export interface HostIpc {
  invoke(
    cmd: string,
    args?: Record<string, unknown> | Uint8Array | ArrayBuffer,
    options?: { headers?: Record<string, string> },
  ): Promise<unknown>;
  registerCallback(fn: (message: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  var __TAVRIN_DESKTOP__: boolean | undefined;
  var __TAVRIN_IPC__: HostIpc | undefined;
}

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export function isDesktopShell(): boolean {
  return globalThis.__TAVRIN_DESKTOP__ === true;
}

export function hostIpc(): HostIpc {
  const ipc = globalThis.__TAVRIN_IPC__;
  if (!ipc) throw new Error('The desktop host bridge is not available');
  return ipc;
}

/** Calls a host command ("plugin:<plugin>|<command>"); rejects with the host's error. */
export async function invokeHost<T = unknown>(
  cmd: string,
  args: InvokeArgs = {},
  options?: InvokeOptions,
): Promise<T> {
  const ipc = hostIpc();
  // Records travel as JSON, so a Channel among the arguments becomes its "__CHANNEL__:<id>" text.
  return (await ipc.invoke(cmd, args, options)) as T;
}
