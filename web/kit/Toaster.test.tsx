import './testSupport/jsdomShims';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Toaster } from './Toaster';
import { getToasts, resetToastStoreForTests, toast, TOAST_REMOVE_DELAY_MS } from './toastStore';

beforeEach(() => resetToastStoreForTests());
afterEach(() => {
  vi.useRealTimers();
  act(() => resetToastStoreForTests());
});

describe('Toaster', () => {
  it('shows only the second of two notices in quick succession, at once', () => {
    render(<Toaster />);
    act(() => {
      toast({ title: 'Offline', description: 'No internet connection', variant: 'destructive' });
      toast({ title: 'Connected', description: 'Internet connection restored' });
    });

    expect(screen.getByText('Connected')).toBeInTheDocument();
    expect(screen.getByText('Internet connection restored')).toBeInTheDocument();
    expect(screen.queryByText('Offline')).not.toBeInTheDocument();
  });

  it('paints destructive notices in the destructive colours', () => {
    render(<Toaster />);
    act(() => {
      toast({ title: 'Error', description: 'Failed', variant: 'destructive' });
    });
    const notice = screen.getByText('Error').closest('li');
    expect(notice).toHaveClass('bg-destructive', 'text-destructive-foreground');
  });

  it('closes on its close button and on Escape', async () => {
    const user = userEvent.setup();
    render(<Toaster />);

    act(() => {
      toast({ title: 'Saved' });
    });
    const notice = screen.getByText('Saved').closest('li') as HTMLElement;
    await user.click(within(notice).getByRole('button', { name: 'Close' }));
    expect(getToasts()[0]?.open).toBe(false);

    act(() => {
      toast({ title: 'Again' });
    });
    await user.keyboard('{Escape}');
    expect(getToasts()[0]).toEqual(expect.objectContaining({ title: 'Again', open: false }));
  });

  it('closes itself after its duration and leaves the list 5000 ms later', () => {
    vi.useFakeTimers();
    render(<Toaster />);
    act(() => {
      toast({ title: 'Short', duration: 1000 });
    });
    act(() => vi.advanceTimersByTime(1000));
    expect(getToasts()[0]?.open).toBe(false);
    act(() => vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS));
    expect(getToasts()).toEqual([]);
    expect(screen.queryByText('Short')).not.toBeInTheDocument();
  });
});
