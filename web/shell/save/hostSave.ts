import { invokeHost } from '@/shell/bridge/hostBridge';

export interface HostSaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: { name: string; extensions: string[] }[];
}

/** Asks the desktop host where to save; null when the user cancels. */
export async function chooseSavePath(options: HostSaveDialogOptions): Promise<string | null> {
  const path = await invokeHost<string | null>('plugin:dialog|save', { options });
  return typeof path === 'string' && path.length > 0 ? path : null;
}

/** Writes bytes to a path the save dialog returned. */
export async function writeFileThroughHost(path: string, bytes: Uint8Array): Promise<void> {
  await invokeHost('plugin:fs|write_file', bytes, {
    headers: { path: encodeURIComponent(path), options: '{}' },
  });
}
