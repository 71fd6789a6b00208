import { invokeHost } from '@/shell/bridge/hostBridge';

// The host's start-at-login service; loaded by the settings dialog the first time it needs it.

export function isAutostartEnabled(): Promise<boolean> {
  return invokeHost<boolean>('plugin:autostart|is_enabled');
}

export async function setAutostart(enabled: boolean): Promise<void> {
  await invokeHost(enabled ? 'plugin:autostart|enable' : 'plugin:autostart|disable');
}
