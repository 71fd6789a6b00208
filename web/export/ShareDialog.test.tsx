import '@/kit/testSupport/jsdomShims';
import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { notify } from '@/kit/notify';
import { InternetContext } from '@/shell/connectivity/internetContext';
import { siteConfig } from '@/store/buildSettings';
import { ShareDialog } from './ShareDialog';

vi.mock('@/kit/notify', () => import('@/testSupport/notifyMock'));

function renderDialog(isShared: boolean, isOnline = true) {
  const onToggleSharing = vi.fn();
  render(
    <InternetContext.Provider value={{ isOnline }}>
      <ShareDialog
        snippet={{ id: 'snip-42', isShared }}
        isOpen
        onOpenChange={() => {}}
        onToggleSharing={onToggleSharing}
      />
    </InternetContext.Provider>,
  );
  return onToggleSharing;
}

beforeEach(() => vi.clearAllMocks());

describe('ShareDialog', () => {
  it('shows the stored flag, and the public link only while shared', () => {
    renderDialog(false);
    expect(screen.getByRole('dialog', { name: 'Share snippet' })).toHaveTextContent(
      'Anyone with the link will be able to view this snippet',
    );
    expect(screen.getByText('Sharing disabled')).toBeInTheDocument();
    expect(screen.getByRole('switch')).not.toBeChecked();
    expect(screen.queryByRole('textbox', { name: 'Public link' })).not.toBeInTheDocument();
  });

  it('links a shared snippet to the product web site', () => {
    renderDialog(true);
    expect(screen.getByText('Sharing enabled')).toBeInTheDocument();
    expect(screen.getByRole('textbox', { name: 'Public link' })).toHaveValue(
      `${siteConfig.siteOrigin}/snip/snip-42`,
    );
  });

  it.each([
    { isShared: false, isOnline: true, toggles: true },
    { isShared: true, isOnline: true, toggles: true },
    { isShared: true, isOnline: false, toggles: true },
    { isShared: false, isOnline: false, toggles: false },
  ])('switching with shared=$isShared online=$isOnline toggles: $toggles', async (c) => {
    const user = userEvent.setup();
    const onToggleSharing = renderDialog(c.isShared, c.isOnline);
    await user.click(screen.getByRole('switch'));
    expect(onToggleSharing).toHaveBeenCalledTimes(c.toggles ? 1 : 0);
    if (c.toggles) expect(notify.error).not.toHaveBeenCalled();
    else
      expect(notify.error).toHaveBeenCalledWith('Internet Required', {
        description: 'You need an internet connection to enable sharing',
      });
  });

  it('copies the link and shows the double check for two seconds', async () => {
    // The clock moves only when the case moves it, and the copy ends inside act, so the mark is
    // drawn before the check and stays until the case moves the clock: however slow the machine.
    vi.useFakeTimers();
    try {
      renderDialog(true);
      const writeText = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue();
      const button = screen.getByRole('button', { name: 'Copy link' });
      await act(async () => {
        fireEvent.click(button);
        // After the copy's own wait for the clipboard, so its state change is in when act ends.
        await writeText.mock.results[0]?.value;
      });
      expect(writeText).toHaveBeenCalledWith(`${siteConfig.siteOrigin}/snip/snip-42`);
      expect(notify.success).toHaveBeenCalledWith('Link copied to clipboard');
      expect(button.querySelector('[data-icon="copied"]')).not.toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(1999));
      expect(button.querySelector('[data-icon="copied"]')).not.toBeNull();
      await act(() => vi.advanceTimersByTimeAsync(1));
      expect(button.querySelector('[data-icon="copy"]')).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('reports a clipboard failure', async () => {
    const user = userEvent.setup();
    renderDialog(true);
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(new Error('denied'));
    await user.click(screen.getByRole('button', { name: 'Copy link' }));
    expect(notify.error).toHaveBeenCalledWith('Failed to copy link');
    expect(notify.success).not.toHaveBeenCalled();
  });
});
