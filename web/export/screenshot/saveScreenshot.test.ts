import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { renderScreenshotPng } from './renderScreenshotPng';
import { saveScreenshot } from './saveScreenshot';
import { downloadBytes } from '@/shell/save/downloadBytes';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.mock('./renderScreenshotPng', () => ({ renderScreenshotPng: vi.fn() }));
vi.mock('@/shell/save/downloadBytes', () => ({ downloadBytes: vi.fn() }));

const png = new Uint8Array([137, 80, 78, 71]);
const node = document.createElement('div');

beforeEach(() => {
  vi.clearAllMocks();
  vi.mocked(notify.loading).mockReturnValue('loading-1');
  vi.mocked(renderScreenshotPng).mockResolvedValue(png);
});
afterEach(() => {
  removeHostBridge();
  vi.restoreAllMocks();
});

describe('saveScreenshot', () => {
  it('downloads the picture under the title-derived name in a browser', async () => {
    await saveScreenshot(node, 'My  Sort Routine');
    expect(notify.loading).toHaveBeenCalledWith('Generating screenshot...');
    expect(downloadBytes).toHaveBeenCalledWith(png, 'my-sort-routine.png', 'image/png');
    expect(notify.dismiss).toHaveBeenCalledWith('loading-1');
    expect(notify.success).toHaveBeenCalledWith('Screenshot downloaded successfully!');
  });

  it('reports a failed rendering and logs it', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.mocked(renderScreenshotPng).mockRejectedValue(new Error('tainted canvas'));
    await saveScreenshot(node, 'x');
    expect(notify.dismiss).toHaveBeenCalledWith('loading-1');
    expect(notify.error).toHaveBeenCalledWith('Failed to generate screenshot');
    expect(error).toHaveBeenCalledWith('Screenshot error:', expect.any(Error));
    expect(notify.success).not.toHaveBeenCalled();
  });

  it('in the desktop shell writes to the chosen path', async () => {
    const { invoke } = installFakeHostBridge({
      'plugin:dialog|save': 'C:\\pics\\a.png',
      'plugin:fs|write_file': null,
    });
    await saveScreenshot(node, 'Untitled');
    expect(invoke).toHaveBeenCalledWith(
      'plugin:dialog|save',
      {
        options: {
          title: 'Save screenshot',
          defaultPath: 'untitled.png',
          filters: [{ name: 'PNG Image', extensions: ['png'] }],
        },
      },
      undefined,
    );
    expect(invoke).toHaveBeenCalledWith('plugin:fs|write_file', png, {
      headers: { path: encodeURIComponent('C:\\pics\\a.png'), options: '{}' },
    });
    expect(notify.success).toHaveBeenCalledWith('Screenshot saved successfully!');
    expect(downloadBytes).not.toHaveBeenCalled();
  });

  it('shows no notice at all when the save dialog is cancelled', async () => {
    installFakeHostBridge({ 'plugin:dialog|save': null });
    await saveScreenshot(node, 'x');
    expect(notify.dismiss).toHaveBeenCalledWith('loading-1');
    expect(notify.success).not.toHaveBeenCalled();
    expect(notify.error).not.toHaveBeenCalled();
  });

  it("shows the host's refusal as a failed desktop save", async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeHostBridge({
      'plugin:dialog|save': new Error('Command plugin:dialog|save not supported'),
    });
    await saveScreenshot(node, 'x');
    expect(notify.error).toHaveBeenCalledWith(
      'Failed to save the screenshot through the desktop app',
      { description: 'Command plugin:dialog|save not supported' },
    );
    expect(error).toHaveBeenCalled();
    expect(notify.success).not.toHaveBeenCalled();
    expect(notify.dismiss).toHaveBeenCalledWith('loading-1');
  });
});
