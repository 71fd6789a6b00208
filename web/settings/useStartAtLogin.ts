import { useCallback, useEffect, useState } from 'react';
import { notify } from '@/kit/notify';
import { isDesktopShell } from '@/shell/bridge/hostBridge';

let commands: Promise<typeof import('./autostartCommands')> | null = null;

function loadCommands() {
  commands ??= import('./autostartCommands').catch((error: unknown) => {
    commands = null;
    throw error;
  });
  return commands;
}

export interface StartAtLogin {
  /** False outside the desktop shell and while the host's answer is missing. */
  available: boolean;
  enabled: boolean;
  busy: boolean;
  error: string | null;
  setEnabled: (enabled: boolean) => Promise<void>;
}

/** The start-at-login switch: asked of the host once per mount, changed through it. */
export function useStartAtLogin(): StartAtLogin {
  const [available, setAvailable] = useState(false);
  const [enabled, setEnabledState] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let active = true;
    loadCommands()
      .then(({ isAutostartEnabled }) => isAutostartEnabled())
      .then((answer) => {
        if (!active) return;
        setEnabledState(answer === true);
        setAvailable(true);
      })
      .catch((failure: unknown) => console.error('Failed to load autostart status:', failure));
    return () => {
      active = false;
    };
  }, []);

  const setEnabled = useCallback(async (next: boolean) => {
    setBusy(true);
    setError(null);
    try {
      if (!isDesktopShell()) return;
      const { setAutostart } = await loadCommands();
      await setAutostart(next);
      setEnabledState(next);
      notify.success(`Start at login ${next ? 'enabled' : 'disabled'}`);
    } catch (failure) {
      console.error('Failed to update autostart setting:', failure);
      setError('Failed to update start at login setting.');
      notify.error('Failed to update start at login setting');
    } finally {
      setBusy(false);
    }
  }, []);

  return { available, enabled, busy, error, setEnabled };
}
