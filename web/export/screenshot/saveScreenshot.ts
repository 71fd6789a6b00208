import { notify } from '@/kit/notify';
import { isDesktopShell } from '@/shell/bridge/hostBridge';
import { downloadBytes } from '@/shell/save/downloadBytes';
import { screenshotFileName } from '../save/exportFileNames';
import { chooseSavePath, writeFileThroughHost } from '@/shell/save/hostSave';
import { renderScreenshotPng } from './renderScreenshotPng';

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

async function saveThroughHost(bytes: Uint8Array, fileName: string, loading: string | number) {
  try {
    const path = await chooseSavePath({
      title: 'Save screenshot',
      defaultPath: fileName,
      filters: [{ name: 'PNG Image', extensions: ['png'] }],
    });
    if (path === null) {
      notify.dismiss(loading);
      return;
    }
    await writeFileThroughHost(path, bytes);
    notify.dismiss(loading);
    notify.success('Screenshot saved successfully!');
  } catch (error) {
    console.error('Failed to save screenshot through the desktop host:', error);
    notify.dismiss(loading);
    notify.error('Failed to save the screenshot through the desktop app', {
      description: messageOf(error),
    });
  }
}

/** Renders the preview and saves it (desktop) or downloads it (browser), with notices. */
export async function saveScreenshot(node: HTMLElement, title: string): Promise<void> {
  const loading = notify.loading('Generating screenshot...');
  const fileName = screenshotFileName(title);
  let bytes: Uint8Array;
  try {
    bytes = await renderScreenshotPng(node);
    if (!isDesktopShell()) {
      downloadBytes(bytes, fileName, 'image/png');
      notify.dismiss(loading);
      notify.success('Screenshot downloaded successfully!');
      return;
    }
  } catch (error) {
    notify.dismiss(loading);
    notify.error('Failed to generate screenshot');
    console.error('Screenshot error:', error);
    return;
  }
  await saveThroughHost(bytes, fileName, loading);
}
