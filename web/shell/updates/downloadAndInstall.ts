import { Channel } from '@/shell/bridge/Channel';
import { invokeHost } from '@/shell/bridge/hostBridge';
import { isDevelopment } from '@/store/buildSettings';
import type { UpdateDownloadEvent, UpdateInfo, UpdateProgress } from './updateTypes';

/**
 * Downloads and installs a found update, reporting progress, then restarts the application.
 * Never fails: a failure is logged and reported as the "error" progress state.
 */
export async function downloadAndInstall(
  update: UpdateInfo,
  setProgress: (progress: UpdateProgress) => void,
  restartAfterInstall: boolean = !isDevelopment,
): Promise<void> {
  let downloaded = 0;
  let total = 0;
  try {
    const onEvent = new Channel<UpdateDownloadEvent>((message) => {
      switch (message.event) {
        case 'Started':
          total = message.data.contentLength ?? 0;
          console.log(`Started downloading ${message.data.contentLength} bytes`);
          setProgress({ downloaded: 0, total, status: 'started' });
          break;
        case 'Progress':
          downloaded += message.data.chunkLength;
          console.log(`Downloaded ${downloaded} from ${total}`);
          setProgress({ downloaded, total, status: 'downloading' });
          break;
        case 'Finished':
          console.log('Download finished');
          setProgress({ downloaded: total, total, status: 'finished' });
          break;
      }
    });
    await invokeHost('plugin:updater|download_and_install', { onEvent, rid: update.rid });
    console.log('Update installed, relaunching application...');
    if (restartAfterInstall) await invokeHost('plugin:process|restart');
  } catch (error) {
    console.error('Failed to update:', error);
    setProgress({ downloaded: 0, total: 0, status: 'error' });
  }
}
