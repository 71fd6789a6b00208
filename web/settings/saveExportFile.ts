import { downloadBytes } from '@/shell/save/downloadBytes';
import { chooseSavePath, writeFileThroughHost } from '@/shell/save/hostSave';
import { isDesktopShell } from '@/shell/bridge/hostBridge';

/**
 * Saves the export text: through the host's save dialog and file write in the desktop shell,
 * as a download in a browser. Resolves to false when the user cancelled the dialog.
 */
export async function saveExportFile(text: string, fileName: string): Promise<boolean> {
  const bytes = new TextEncoder().encode(text);
  if (isDesktopShell()) {
    const path = await chooseSavePath({
      title: 'Export Snippets',
      defaultPath: fileName,
      filters: [{ name: 'JSON', extensions: ['json'] }],
    });
    if (!path) return false;
    await writeFileThroughHost(path, bytes);
    return true;
  }
  downloadBytes(bytes, fileName, 'application/json');
  return true;
}
