import '@/kit/testSupport/jsdomShims';
import { act, render, renderHook, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Toaster } from '@/kit/Toaster';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { InternetProvider, useInternet } from './InternetProvider';

function setOnline(online: boolean) {
  Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => online });
}

function Status() {
  return <span data-testid="status">{useInternet().isOnline ? 'online' : 'offline'}</span>;
}

beforeEach(() => {
  resetToastStoreForTests();
  setOnline(true);
});
afterEach(() => {
  act(() => resetToastStoreForTests());
  vi.restoreAllMocks();
});

describe('InternetProvider', () => {
  it('shows "Offline" then "Connected", the second replacing the first', () => {
    render(
      <InternetProvider>
        <Toaster />
        <Status />
      </InternetProvider>,
    );
    expect(screen.getByTestId('status')).toHaveTextContent('online');
    expect(getToasts()).toEqual([]);

    act(() => {
      setOnline(false);
      window.dispatchEvent(new Event('offline'));
    });
    expect(screen.getByTestId('status')).toHaveTextContent('offline');
    expect(getToasts()).toEqual([
      expect.objectContaining({
        title: 'Offline',
        description: 'No internet connection',
        variant: 'destructive',
      }),
    ]);
    expect(screen.getByText('No internet connection')).toBeInTheDocument();

    act(() => {
      setOnline(true);
      window.dispatchEvent(new Event('online'));
    });
    expect(screen.getByTestId('status')).toHaveTextContent('online');
    expect(getToasts()).toHaveLength(1);
    expect(getToasts()[0]).toEqual(
      expect.objectContaining({ title: 'Connected', description: 'Internet connection restored' }),
    );
    expect(getToasts()[0]?.variant).toBeUndefined();
    expect(screen.queryByText('Offline')).not.toBeInTheDocument();
  });

  it('starting offline shows no notice and is false from the first render', () => {
    setOnline(false);
    const seen: boolean[] = [];
    function Recorder() {
      seen.push(useInternet().isOnline);
      return null;
    }
    render(
      <InternetProvider>
        <Recorder />
      </InternetProvider>,
    );
    expect(seen.every((value) => value === false)).toBe(true);
    expect(getToasts()).toEqual([]);
  });

  it('removes its listeners when it unmounts', () => {
    const view = render(<InternetProvider />);
    view.unmount();
    act(() => {
      window.dispatchEvent(new Event('offline'));
    });
    expect(getToasts()).toEqual([]);
  });

  it('outside a provider the value is {isOnline: true}', () => {
    setOnline(false);
    expect(renderHook(() => useInternet()).result.current).toEqual({ isOnline: true });
  });
});
