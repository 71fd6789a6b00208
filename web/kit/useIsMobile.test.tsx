import { resizeWindow } from './testSupport/jsdomShims';
import { act, render, screen } from '@testing-library/react';
import { createStore, Provider, useAtomValue } from 'jotai';
import { useState } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { isMobileAtom, useIsMobile } from './useIsMobile';

beforeEach(() => resizeWindow(600));

describe('useIsMobile', () => {
  it('renders wide first on a narrow window, then narrow once it has measured', () => {
    const seen: boolean[] = [];
    function Probe() {
      seen.push(useIsMobile());
      return null;
    }
    render(
      <Provider store={createStore()}>
        <Probe />
      </Provider>,
    );
    expect(seen[0]).toBe(false);
    expect(seen.at(-1)).toBe(true);
  });

  it('keeps the shared flag in step with every resize across 768 pixels', () => {
    const store = createStore();
    function Probe() {
      useIsMobile();
      return <span data-testid="reader">{String(useAtomValue(isMobileAtom))}</span>;
    }
    render(
      <Provider store={store}>
        <Probe />
      </Provider>,
    );
    expect(screen.getByTestId('reader')).toHaveTextContent('true');
    act(() => resizeWindow(768));
    expect(store.get(isMobileAtom)).toBe(false);
    act(() => resizeWindow(767));
    expect(store.get(isMobileAtom)).toBe(true);
  });

  it('installs one listener per caller and removes it on unmount', () => {
    const add = vi.spyOn(window, 'addEventListener');
    const remove = vi.spyOn(window, 'removeEventListener');
    function Probe() {
      useIsMobile();
      return null;
    }
    function Pair() {
      const [shown, setShown] = useState(true);
      return (
        <>
          {shown && <Probe />}
          <Probe />
          <button onClick={() => setShown(false)}>hide</button>
        </>
      );
    }
    render(
      <Provider store={createStore()}>
        <Pair />
      </Provider>,
    );
    const resizeAdds = () => add.mock.calls.filter(([type]) => type === 'resize').length;
    const resizeRemoves = () => remove.mock.calls.filter(([type]) => type === 'resize').length;
    expect(resizeAdds()).toBe(2);
    act(() => screen.getByText('hide').click());
    expect(resizeRemoves()).toBe(1);
  });
});
