import { act, render } from '@testing-library/react';
import { useEffect } from 'react';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { asAuthBackend, fakeAuthBackend, makeSession } from './testSupport/fakeAuthBackend';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import { DEEP_LINK_EVENT, useDeepLinkAuth } from './useDeepLinkAuth';

const location = { path: '' };
function Listener({ backend }: { backend: ReturnType<typeof fakeAuthBackend> }) {
  useDeepLinkAuth(asAuthBackend(backend));
  const { pathname } = useLocation();
  useEffect(() => {
    location.path = pathname;
  }, [pathname]);
  return null;
}

async function mount(backend = fakeAuthBackend()) {
  const view = await act(async () =>
    render(
      <MemoryRouter initialEntries={['/auth']}>
        <Listener backend={backend} />
      </MemoryRouter>,
    ),
  );
  return { backend, view };
}

beforeEach(() => {
  resetToastStoreForTests();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  removeHostBridge();
});

describe('useDeepLinkAuth', () => {
  it('exchanges the code of the returning URL and opens the app', async () => {
    const bridge = installFakeHostBridge();
    const { backend } = await mount();
    expect([...bridge.listeners.values()]).toEqual([
      { event: DEEP_LINK_EVENT, handler: expect.any(Number) },
    ]);
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=abc-123']));
    expect(backend.exchangeCodeForSession).toHaveBeenCalledWith('abc-123');
    expect(location.path).toBe('/app');
    expect(console.log).toHaveBeenCalledWith('Successfully authenticated, redirecting to app');
  });

  it('subscribes once for the page, however often the address changes', async () => {
    const bridge = installFakeHostBridge();
    await mount();
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=one']));
    expect(location.path).toBe('/app');
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=two']));
    expect(bridge.commands().filter((command) => command.startsWith('plugin:event|'))).toEqual([
      'plugin:event|listen',
    ]);
    expect(bridge.listeners.size).toBe(1);
  });

  it('accepts any scheme, host and path that carries a code', async () => {
    const bridge = installFakeHostBridge();
    const { backend } = await mount();
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['https://elsewhere.example/x?code=c9']));
    expect(backend.exchangeCodeForSession).toHaveBeenCalledWith('c9');
  });

  it('handles one URL at a time: a second one meanwhile is dropped', async () => {
    const bridge = installFakeHostBridge();
    const backend = fakeAuthBackend();
    let finish: () => void = () => {};
    backend.exchangeCodeForSession.mockImplementationOnce(
      () =>
        new Promise((resolve) => {
          finish = () => resolve({ data: { session: makeSession() }, error: null });
        }),
    );
    await mount(backend);
    await act(async () => {
      bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=first']);
      bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=second']);
    });
    expect(console.log).toHaveBeenCalledWith(
      'Skipping deep link handling while already handling auth',
    );
    await act(async () => finish());
    expect(backend.exchangeCodeForSession.mock.calls).toEqual([['first']]);
    // Once the first is done the next URL is handled again.
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=third']));
    expect(backend.exchangeCodeForSession).toHaveBeenLastCalledWith('third');
  });

  it('a URL without a code shows "No Auth Code"', async () => {
    const bridge = installFakeHostBridge();
    const { backend } = await mount();
    await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback']));
    expect(getToasts()[0]).toMatchObject({
      title: 'No Auth Code',
      description: 'No authentication code found in deep link URL',
      variant: 'destructive',
    });
    expect(backend.exchangeCodeForSession).not.toHaveBeenCalled();
  });

  it.each([
    ['a refused exchange', ['tavrin://auth/callback?code=used'], 'refused'],
    ['a URL that does not parse', ['not a url'], 'parse'],
  ])('%s is logged, shown, and leaves the user where they are', async (_case, payload, kind) => {
    const bridge = installFakeHostBridge();
    const backend = fakeAuthBackend();
    backend.exchangeCodeForSession.mockResolvedValue({
      data: { session: null },
      error: new Error('invalid flow state, no valid flow state found'),
    });
    await mount(backend);
    await act(async () => bridge.emit(DEEP_LINK_EVENT, payload));
    expect(console.error).toHaveBeenCalledWith('Failed to handle deep link', expect.any(Error));
    expect(getToasts()).toEqual([
      expect.objectContaining({
        title: 'Sign In Failed',
        description: expect.stringMatching(/^The sign-in could not be completed: /),
        variant: 'destructive',
      }),
    ]);
    expect(location.path).toBe('/auth');
    expect(backend.exchangeCodeForSession).toHaveBeenCalledTimes(kind === 'refused' ? 1 : 0);
  });

  it('a bogus code arriving first leaves the pending sign-in able to finish with the right one', async () => {
    const bridge = installFakeHostBridge();
    const backend = fakeAuthBackend();
    const verifierKey = 'tavrin_auth_token-code-verifier';
    localStorage.setItem(verifierKey, '"the-verifier"');
    const seen: (string | null)[] = [];
    // Like the backend client: every exchange, refused or not, removes the verifier.
    backend.exchangeCodeForSession.mockImplementation(async (code: string) => {
      seen.push(localStorage.getItem(verifierKey));
      localStorage.removeItem(verifierKey);
      return code === 'right'
        ? { data: { session: makeSession() }, error: null }
        : { data: { session: null }, error: new Error('invalid flow state') };
    });
    try {
      await mount(backend);
      await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=bogus']));
      expect(getToasts()[0]).toMatchObject({ title: 'Sign In Failed' });
      expect(location.path).toBe('/auth');
      await act(async () => bridge.emit(DEEP_LINK_EVENT, ['tavrin://auth/callback?code=right']));
      expect(seen).toEqual(['"the-verifier"', '"the-verifier"']);
      expect(location.path).toBe('/app');
      // A finished sign-in does not get its verifier back.
      expect(localStorage.getItem(verifierKey)).toBeNull();
    } finally {
      localStorage.clear();
    }
  });

  it('ends its subscription on unmount', async () => {
    const bridge = installFakeHostBridge();
    const { view } = await mount();
    expect(bridge.listeners.size).toBe(1);
    await act(async () => view.unmount());
    expect(bridge.listeners.size).toBe(0);
    expect(bridge.commands()).toContain('plugin:event|unlisten');
  });

  it('in a browser the subscription fails with its console line and nothing else', async () => {
    await mount();
    expect(console.warn).toHaveBeenCalledWith(
      'Failed to register deep-link listener',
      expect.any(Error),
    );
    expect(getToasts()).toEqual([]);
  });
});
