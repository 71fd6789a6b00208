import { invokeHost, isDesktopShell } from '@/shell/bridge/hostBridge';
import type { UpdateInfo } from './updateTypes';

/** Asks the host's update service once; resolves to the found update or null. Never throws. */
export async function checkForUpdate(): Promise<UpdateInfo | null> {
  if (!isDesktopShell()) return null;
  try {
    const update = await invokeHost<UpdateInfo | null>('plugin:updater|check', {});
    if (!update) return null;
    console.log(`Found update ${update.version} from ${update.date} with notes ${update.body}`);
    return update;
  } catch (error) {
    console.error('Failed to check for updates:', error);
    return null;
  }
}
