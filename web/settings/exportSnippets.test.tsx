import { act, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import {
  insertRow,
  openLibraryHarness,
  type LibraryHarness,
} from '@/data/testSupport/libraryHarness';
import { notify } from '@/kit/notify';
import { exportFileName } from './exportedSnippet';
import { useExportSnippets } from './useExportSnippets';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

let harness: LibraryHarness;

beforeEach(async () => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  harness = await openLibraryHarness();
  await insertRow(harness, 'snippets', {
    id: 's-1',
    title: 'Only one',
    description: '',
    tags: '[]',
    status: 'active',
    is_favorite: 0,
    is_shared: 0,
    created_at: '2025-01-01T00:00:00.000Z',
    updated_at: '2025-01-01T00:00:00.000Z',
  });
});

afterEach(async () => {
  removeHostBridge();
  vi.restoreAllMocks();
  await harness.close();
});

async function exportNow() {
  const { result } = harness.render(() => useExportSnippets());
  await waitFor(() => expect(result.current.isLoading).toBe(false));
  await act(async () => {
    await result.current.exportSnippets();
  });
}

const EXPECTED_TEXT = `[
  {
    "title": "Only one",
    "is_favorite": false,
    "updated_at": "2025-01-01T00:00:00.000Z",
    "created_at": "2025-01-01T00:00:00.000Z",
    "fragments": []
  }
]`;

describe('exportSnippets in the desktop shell', () => {
  it('asks the save dialog for a path and writes the UTF-8 text there', async () => {
    const host = installFakeHostBridge({ 'plugin:dialog|save': () => '/home/ada/export.json' });
    await exportNow();
    expect(host.invoke).toHaveBeenCalledWith(
      'plugin:dialog|save',
      {
        options: {
          title: 'Export Snippets',
          defaultPath: exportFileName(),
          filters: [{ name: 'JSON', extensions: ['json'] }],
        },
      },
      undefined,
    );
    const write = host.invoke.mock.calls.find(([cmd]) => cmd === 'plugin:fs|write_file')!;
    const [, body, options] = write as unknown as [
      string,
      Uint8Array,
      { headers: Record<string, string> },
    ];
    expect(new TextDecoder().decode(body)).toBe(EXPECTED_TEXT);
    expect(options.headers.path).toBe(encodeURIComponent('/home/ada/export.json'));
    expect(notify.success).toHaveBeenCalledWith('Snippets exported successfully');
  });

  it('writes nothing and says nothing when the dialog is cancelled', async () => {
    const host = installFakeHostBridge({ 'plugin:dialog|save': () => null });
    await exportNow();
    expect(host.commands()).toEqual(['plugin:dialog|save']);
    expect(notify.success).not.toHaveBeenCalled();
    expect(notify.error).not.toHaveBeenCalled();
  });

  it('tells a host that cannot save', async () => {
    installFakeHostBridge({
      'plugin:dialog|save': () => {
        throw new Error('Command plugin:dialog|save not supported');
      },
    });
    await exportNow();
    expect(notify.error).toHaveBeenCalledWith('Failed to export snippets');
    expect(console.error).toHaveBeenCalledWith('Error exporting snippets:', expect.any(Error));
  });
});
