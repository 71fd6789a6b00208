import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Channel } from './Channel';
import { invokeHost, isDesktopShell } from './hostBridge';
import { listenHost } from './hostEvents';
import {
  installFakeHostBridge,
  removeHostBridge,
  type FakeHostBridge,
} from './testSupport/fakeHostBridge';

describe('host bridge', () => {
  afterEach(() => removeHostBridge());

  it('is absent in a browser: no desktop shell, and calls fail', async () => {
    expect(isDesktopShell()).toBe(false);
    await expect(invokeHost('plugin:app|version')).rejects.toThrow(
      'The desktop host bridge is not available',
    );
  });

  describe('in the desktop shell', () => {
    let host: FakeHostBridge;
    beforeEach(() => {
      host = installFakeHostBridge();
    });

    it('passes records, raw bytes and headers through and rejects with the host error', async () => {
      expect(isDesktopShell()).toBe(true);
      const bytes = new Uint8Array([1, 2, 3]);
      await invokeHost('plugin:fs|write_file', bytes, { headers: { path: '%2Ftmp%2Fa' } });
      expect(host.invoke).toHaveBeenCalledWith('plugin:fs|write_file', bytes, {
        headers: { path: '%2Ftmp%2Fa' },
      });
      host.invoke.mockRejectedValueOnce('Command plugin:dialog|open not allowed by ACL');
      await expect(invokeHost('plugin:dialog|open')).rejects.toBe(
        'Command plugin:dialog|open not allowed by ACL',
      );
    });

    it('delivers channel messages in index order and drops the callback after the end marker', () => {
      const received: string[] = [];
      const channel = new Channel<string>((m) => received.push(m));
      expect(JSON.parse(JSON.stringify({ onEvent: channel }))).toEqual({
        onEvent: `__CHANNEL__:${channel.id}`,
      });

      host.send(channel.id, { index: 2, message: 'c' });
      host.send(channel.id, { index: 0, message: 'a' });
      expect(received).toEqual(['a']);
      host.send(channel.id, { index: 4, end: true });
      host.send(channel.id, { index: 1, message: 'b' });
      expect(received).toEqual(['a', 'b', 'c']);
      expect(host.callbacks.has(channel.id)).toBe(true);
      vi.spyOn(console, 'error').mockImplementation(() => {});
      host.send(channel.id, null);
      host.send(channel.id, 'garbage');
      host.send(channel.id, { index: 3, message: 'd' });
      expect(received).toEqual(['a', 'b', 'c', 'd']);
      expect(host.callbacks.has(channel.id)).toBe(false);
    });

    it('listens to an event on any target and unlistens with the event id', async () => {
      host.invoke.mockResolvedValueOnce(7);
      const payloads: unknown[] = [];
      const unlisten = await listenHost<string[]>('deep-link://new-url', (e) =>
        payloads.push(e.payload),
      );
      const [, listenArgs] = host.invoke.mock.calls[0]!;
      expect(listenArgs).toEqual({
        event: 'deep-link://new-url',
        target: { kind: 'Any' },
        handler: 1,
      });
      host.send(1, {
        event: 'deep-link://new-url',
        id: 7,
        payload: ['tavrin://auth/callback?code=x'],
      });
      expect(payloads).toEqual([['tavrin://auth/callback?code=x']]);
      await unlisten();
      expect(host.invoke).toHaveBeenLastCalledWith(
        'plugin:event|unlisten',
        { event: 'deep-link://new-url', eventId: 7 },
        undefined,
      );
      expect(host.callbacks.size).toBe(0);
    });
  });
});
