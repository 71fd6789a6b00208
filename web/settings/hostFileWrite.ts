import { invokeHost } from '@/shell/bridge/hostBridge';

/** Writes the bytes to a file the host lets the page reach (one chosen in its save dialog). */
export async function writeHostFile(path: string, bytes: Uint8Array): Promise<void> {
  await invokeHost('plugin:fs|write_file', bytes, {
    headers: { path: encodeURIComponent(path), options: '{}' },
  });
}
