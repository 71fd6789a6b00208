import { invokeHost } from '@/shell/bridge/hostBridge';

export interface SaveDialogOptions {
  title: string;
  defaultPath: string;
  filters: { name: string; extensions: string[] }[];
}

/** The host's native save dialog: the chosen path, or null when the user cancelled. */
export async function showSaveDialog(options: SaveDialogOptions): Promise<string | null> {
  const path = await invokeHost<string | null>('plugin:dialog|save', { options });
  return path ?? null;
}
