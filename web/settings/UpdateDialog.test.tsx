import '@/kit/testSupport/jsdomShims';
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast } from '@/kit/useToast';
import { checkForUpdate } from '@/shell/updates/checkForUpdate';
import { downloadAndInstall } from '@/shell/updates/downloadAndInstall';
import { initialUpdateProgress, type UpdateInfo } from '@/shell/updates/updateTypes';
import { installFakeUpdateHost } from './testSupport/fakeUpdateHost';
import { UpdateDialog } from './UpdateDialog';

vi.mock('@/kit/useToast', () => ({ toast: vi.fn() }));
// Opening databases and driving the dialog slow down a lot on a loaded machine.
vi.setConfig({ testTimeout: 60_000, hookTimeout: 60_000 });

const UPDATE: UpdateInfo = {
  rid: 7,
  currentVersion: '1.0.0',
  version: '1.1.0',
  date: '2025-03-01',
  body: 'Notes',
  rawJson: {},
};

/** The dialog wired as the root wires it: the flow's state and handler above the dialog. */
function UpdateFlow({ restart }: { restart: boolean }) {
  const [open, setOpen] = useState(true);
  const [progress, setProgress] = useState(initialUpdateProgress);
  return (
    <>
      <span data-testid="open">{String(open)}</span>
      <UpdateDialog
        isOpen={open}
        onOpenChange={setOpen}
        onUpdate={() => downloadAndInstall(UPDATE, setProgress, restart)}
        downloadProgress={progress}
      />
    </>
  );
}

let host: ReturnType<typeof installFakeUpdateHost>;

beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  host = installFakeUpdateHost();
});

afterEach(() => {
  host.remove();
  vi.restoreAllMocks();
});

const toastTitles = () => vi.mocked(toast).mock.calls.map(([record]) => record.title);
const percentShown = () => screen.getByText(/^\d+%$/).textContent;

describe('UpdateDialog', () => {
  it('offers the update, follows the download to 100 % and restarts after installing', async () => {
    const user = userEvent.setup();
    render(<UpdateFlow restart />);
    expect(screen.getByRole('dialog', { name: 'Update Available' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Later' })).toBeInTheDocument();

    await user.click(screen.getByRole('button', { name: 'Update Now' }));
    expect(toastTitles()).toEqual(['Update Started']);
    // Until the first event the buttons stay as they were.
    expect(screen.getByRole('button', { name: 'Update Now' })).toBeInTheDocument();

    act(() => host.send({ event: 'Started', data: { contentLength: 1000 } }));
    expect(percentShown()).toBe('0%');
    expect(screen.getByText('Downloading update...')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Downloading...' })).toBeDisabled();
    act(() => host.send({ event: 'Progress', data: { chunkLength: 250 } }));
    expect(percentShown()).toBe('25%');
    act(() => host.send({ event: 'Progress', data: { chunkLength: 250 } }));
    expect(percentShown()).toBe('50%');
    act(() => host.send({ event: 'Finished' }));
    expect(percentShown()).toBe('100%');
    expect(screen.getByText('Download complete!')).toBeInTheDocument();
    expect(toastTitles()).toEqual(['Update Started', 'Update Ready']);

    await act(async () => host.succeed());
    await waitFor(() => expect(host.commands()).toContain('plugin:process|restart'));
    // The footer's "Close" comes before the dialog's corner close control.
    await user.click(screen.getAllByRole('button', { name: 'Close' })[0]!);
    expect(screen.getByTestId('open')).toHaveTextContent('false');
  });

  it('stays at 0 % without a content length and still completes; no restart in development', async () => {
    const user = userEvent.setup();
    render(<UpdateFlow restart={false} />);
    await user.click(screen.getByRole('button', { name: 'Update Now' }));
    act(() => host.send({ event: 'Started', data: {} }));
    act(() => host.send({ event: 'Progress', data: { chunkLength: 4096 } }));
    expect(percentShown()).toBe('0%');
    act(() => host.send({ event: 'Finished' }));
    expect(percentShown()).toBe('0%');
    expect(screen.getByText('Download complete!')).toBeInTheDocument();
    await act(async () => host.succeed());
    await waitFor(() =>
      expect(console.log).toHaveBeenCalledWith('Update installed, relaunching application...'),
    );
    expect(host.commands()).not.toContain('plugin:process|restart');
  });

  it('shows the failed state after a failure, and a retry starts again from zero without the start toast', async () => {
    const user = userEvent.setup();
    render(<UpdateFlow restart />);
    await user.click(screen.getByRole('button', { name: 'Update Now' }));
    act(() => host.send({ event: 'Started', data: { contentLength: 100 } }));
    act(() => host.send({ event: 'Progress', data: { chunkLength: 60 } }));
    await act(async () => host.fail('signature mismatch'));

    expect(await screen.findByRole('dialog', { name: 'Update Failed' })).toBeInTheDocument();
    expect(screen.getByText('Download failed. Please try again.')).toBeInTheDocument();
    expect(screen.queryByRole('progressbar')).not.toBeInTheDocument();
    // The host's own error text is logged, not shown.
    expect(screen.queryByText(/signature mismatch/)).not.toBeInTheDocument();
    expect(toastTitles()).toEqual(['Update Started', 'Update Failed']);

    await user.click(screen.getByRole('button', { name: 'Retry Update' }));
    act(() => host.send({ event: 'Started', data: { contentLength: 100 } }));
    act(() => host.send({ event: 'Progress', data: { chunkLength: 10 } }));
    expect(percentShown()).toBe('10%');
    expect(toastTitles()).toEqual(['Update Started', 'Update Failed']);
    expect(
      host.invoke.mock.calls.filter(([cmd]) => cmd === 'plugin:updater|download_and_install'),
    ).toHaveLength(2);
  });

  it('closes on "Later" without starting anything', async () => {
    const user = userEvent.setup();
    render(<UpdateFlow restart />);
    await user.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.getByTestId('open')).toHaveTextContent('false');
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
    expect(host.commands()).toEqual([]);
  });
});

describe('the check at start', () => {
  it('asks nothing in a browser', async () => {
    host.remove();
    await expect(checkForUpdate()).resolves.toBeNull();
  });

  it('says nothing when no update is published', async () => {
    await expect(checkForUpdate()).resolves.toBeNull();
    expect(host.commands()).toEqual(['plugin:updater|check']);
    expect(console.log).not.toHaveBeenCalled();
  });
});
