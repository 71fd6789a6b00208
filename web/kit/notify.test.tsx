import './testSupport/jsdomShims';
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { NotificationToaster } from './NotificationToaster';
import { notify } from './notify';

// A dismissed notice leaves the page a moment later, on a timer of the notice library; waiting
// until none is left keeps that timer from outliving the test and its page.
afterEach(async () => {
  act(() => notify.dismiss());
  await waitFor(() => expect(document.querySelector('[data-sonner-toast]')).toBeNull());
});

describe('notify with the stacked host', () => {
  it('replaces the loading text by the text the error function gives for a rejection', async () => {
    render(<NotificationToaster />);
    let reject!: (error: Error) => void;
    const work = new Promise<string>((_, fail) => {
      reject = fail;
    });
    const error = vi.fn((failure: unknown) => `Could not save: ${(failure as Error).message}`);

    const returned = notify.promise(work, { loading: 'Saving...', success: 'Saved', error });
    expect(returned).toBe(work);
    expect(await screen.findByText('Saving...')).toBeInTheDocument();

    await act(async () => {
      reject(new Error('disk full'));
      await work.catch(() => undefined);
    });
    expect(await screen.findByText('Could not save: disk full')).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith(expect.objectContaining({ message: 'disk full' }));
    expect(screen.queryByText('Saving...')).not.toBeInTheDocument();
  });

  it('replaces the loading text by the success text when the promise resolves', async () => {
    render(<NotificationToaster />);
    await act(async () => {
      await notify.promise(Promise.resolve(3), {
        loading: 'Importing...',
        success: (n) => `Imported ${n}`,
        error: 'Failed',
      });
    });
    expect(await screen.findByText('Imported 3')).toBeInTheDocument();
  });

  it('keeps a loading notice until it is dismissed', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      render(<NotificationToaster />);
      act(() => {
        notify.loading('Generating...');
      });
      expect(await screen.findByText('Generating...')).toBeInTheDocument();
      await act(async () => {
        vi.advanceTimersByTime(60_000);
      });
      expect(screen.getByText('Generating...')).toBeInTheDocument();

      act(() => notify.dismiss());
      await act(async () => {
        vi.advanceTimersByTime(1000);
      });
      await waitFor(() => expect(screen.queryByText('Generating...')).not.toBeInTheDocument());
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows the description and a working action button', async () => {
    const user = userEvent.setup();
    const onUndo = vi.fn();
    render(<NotificationToaster />);
    act(() => {
      notify.success('Snippet moved to trash', {
        description: 'You can restore it from the trash',
        action: { label: 'Undo', onClick: onUndo },
      });
    });
    expect(await screen.findByText('Snippet moved to trash')).toBeInTheDocument();
    expect(screen.getByText('You can restore it from the trash')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Undo' }));
    expect(onUndo).toHaveBeenCalledTimes(1);
  });

  it('lets a notice with the same id replace a loading one', async () => {
    render(<NotificationToaster />);
    let id: string | number = '';
    act(() => {
      id = notify.loading('Exporting...');
    });
    expect(await screen.findByText('Exporting...')).toBeInTheDocument();
    act(() => {
      notify.success('Exported', { id });
    });
    expect(await screen.findByText('Exported')).toBeInTheDocument();
    expect(screen.queryByText('Exporting...')).not.toBeInTheDocument();
  });
});
