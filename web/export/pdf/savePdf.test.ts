import { afterEach, describe, expect, it, vi } from 'vitest';
import { savePdf } from './savePdf';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';

afterEach(() => {
  removeHostBridge();
  vi.restoreAllMocks();
});

const bytes = new Uint8Array([37, 80, 68, 70]);

describe('savePdf', () => {
  it('in the desktop shell asks for a path and writes the bytes there', async () => {
    const { invoke } = installFakeHostBridge({
      'plugin:dialog|save': '/home/u/My File.pdf',
      'plugin:fs|write_file': null,
    });
    await expect(savePdf(bytes, 'my-file.pdf')).resolves.toBe(true);
    expect(invoke).toHaveBeenNthCalledWith(
      1,
      'plugin:dialog|save',
      {
        options: {
          title: 'Export Snippet as PDF',
          defaultPath: 'my-file.pdf',
          filters: [{ name: 'PDF', extensions: ['pdf'] }],
        },
      },
      undefined,
    );
    expect(invoke).toHaveBeenNthCalledWith(2, 'plugin:fs|write_file', bytes, {
      headers: { path: encodeURIComponent('/home/u/My File.pdf'), options: '{}' },
    });
  });

  it('answers false and writes nothing when the dialog is cancelled', async () => {
    const { invoke } = installFakeHostBridge({ 'plugin:dialog|save': null });
    await expect(savePdf(bytes, 'a.pdf')).resolves.toBe(false);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('passes on the host refusing the command', async () => {
    installFakeHostBridge({
      'plugin:dialog|save': new Error('Command plugin:dialog|save not supported'),
    });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    await expect(savePdf(bytes, 'a.pdf')).rejects.toThrow('not supported');
    expect(logged).toHaveBeenCalledWith('Error saving PDF:', expect.any(Error));
  });

  it('in a browser downloads through a temporary link and releases the address', async () => {
    const created = vi.fn(() => 'blob:pdf-1');
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicked: { download: string; href: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicked.push({ download: this.download, href: this.href });
    });
    await expect(savePdf(bytes, 'a.pdf')).resolves.toBe(true);
    expect(clicked).toEqual([{ download: 'a.pdf', href: 'blob:pdf-1' }]);
    expect(revoked).toHaveBeenCalledWith('blob:pdf-1');
    expect(document.querySelector('a')).toBeNull();
  });
});
