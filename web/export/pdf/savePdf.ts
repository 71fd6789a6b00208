import { isDesktopShell } from '@/shell/bridge/hostBridge';
import { downloadBytes } from '@/shell/save/downloadBytes';
import { chooseSavePath, writeFileThroughHost } from '@/shell/save/hostSave';

/** Saves or downloads the document; false when the user cancelled the save dialog. */
export async function savePdf(bytes: Uint8Array, fileName: string): Promise<boolean> {
  try {
    if (isDesktopShell()) {
      const path = await chooseSavePath({
        title: 'Export Snippet as PDF',
        defaultPath: fileName,
        filters: [{ name: 'PDF', extensions: ['pdf'] }],
      });
      if (path === null) return false;
      await writeFileThroughHost(path, bytes);
      return true;
    }
    downloadBytes(bytes, fileName, 'application/pdf');
    return true;
  } catch (error) {
    console.error('Error saving PDF:', error);
    throw error;
  }
}
