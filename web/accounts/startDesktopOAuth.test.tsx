import '@/kit/testSupport/jsdomShims';
import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Toaster } from '@/kit/Toaster';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { fakeAuthBackend, makeSession } from './testSupport/fakeAuthBackend';
import { installFakeHostBridge, removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

const SIGN_IN_URL = 'http://127.0.0.1:54321/auth/v1/authorize?provider=google&code_challenge=abc';

beforeEach(() => {
  resetToastStoreForTests();
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  removeHostBridge();
});

function backendAnswering(url: string | null) {
  const backend = fakeAuthBackend();
  backend.signInWithOAuth.mockResolvedValue({ data: { provider: 'google', url }, error: null });
  return backend;
}

describe('desktop sign-in through the system browser', () => {
  it.each([
    ['google', 'signInWithGoogle', 'Google'],
    ['github', 'signInWithGithub', 'Github'],
  ] as const)(
    '%s asks for the URL without a redirect, shows the link card and opens the browser',
    async (provider, call, name) => {
      const bridge = installFakeHostBridge();
      const backend = backendAnswering(SIGN_IN_URL);
      const { current, analytics } = await renderAuthProvider({ backend });
      render(<Toaster />);
      await act(() => current()[call]());

      expect(backend.signInWithOAuth).toHaveBeenCalledWith({
        provider,
        options: {
          redirectTo: 'https://app.example/auth-success',
          skipBrowserRedirect: true,
          queryParams: { access_type: 'offline', prompt: 'consent' },
        },
      });
      expect(analytics.capture).toHaveBeenCalledWith('oauth_sign_in_started', {
        provider,
        platform: 'desktop',
      });
      expect(console.log).toHaveBeenCalledWith(`Starting desktop OAuth flow for ${provider}`);
      expect(screen.getByText(`Opening ${name} Sign In`)).toBeInTheDocument();
      expect(screen.getByText(SIGN_IN_URL)).toBeInTheDocument();
      expect(getToasts()[0]).toMatchObject({ duration: 5000, variant: 'default' });
      expect(bridge.invoke.mock.calls).toContainEqual([
        'plugin:opener|open_url',
        { url: SIGN_IN_URL },
        undefined,
      ]);
    },
  );

  it('in development uses the page origin and leaves the browser closed', async () => {
    const bridge = installFakeHostBridge();
    const backend = backendAnswering(SIGN_IN_URL);
    const { current } = await renderAuthProvider({
      backend,
      settings: { webAppOrigin: 'https://app.example', isDevelopment: true },
    });
    await act(() => current().signInWithGoogle());
    expect(backend.signInWithOAuth.mock.calls[0]?.[0]).toMatchObject({
      options: { redirectTo: 'http://localhost:3000/auth-success' },
    });
    expect(bridge.commands()).not.toContain('plugin:opener|open_url');
    expect(getToasts()).toHaveLength(1);
  });

  it('an answer without a URL fails with its own message', async () => {
    installFakeHostBridge();
    const { current } = await renderAuthProvider({ backend: backendAnswering(null) });
    await act(() => current().signInWithGoogle());
    expect(getToasts()[0]).toMatchObject({
      title: 'Google Sign In Failed',
      description: 'Supabase did not return an OAuth URL',
      variant: 'destructive',
    });
  });

  it('a browser that does not open leaves the card to copy from', async () => {
    installFakeHostBridge({
      'plugin:opener|open_url': () => {
        throw new Error('no handler');
      },
    });
    const { current } = await renderAuthProvider({ backend: backendAnswering(SIGN_IN_URL) });
    await act(() => current().signInWithGoogle());
    expect(console.error).toHaveBeenCalledWith(
      'Failed to open external browser:',
      expect.objectContaining({ message: 'no handler' }),
    );
    expect(getToasts()[0]?.open).toBe(true);
  });

  it('the card goes when the user arrives or a new attempt starts', async () => {
    installFakeHostBridge();
    const backend = backendAnswering(SIGN_IN_URL);
    const { current } = await renderAuthProvider({ backend });
    await act(() => current().signInWithGoogle());
    const first = getToasts()[0]!.id;
    await act(() => current().signInWithGithub());
    // The first card was closed before the second was shown.
    expect(getToasts().map((t) => t.id)).not.toContain(first);
    const second = getToasts()[0]!;
    expect(second.open).toBe(true);

    act(() => backend.emit('SIGNED_IN', makeSession()));
    expect(getToasts().find((t) => t.id === second.id)?.open).toBe(false);
  });

  it('Copy URL writes the link and says so; a refused clipboard is only logged', async () => {
    installFakeHostBridge();
    const user = userEvent.setup();
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const { current } = await renderAuthProvider({ backend: backendAnswering(SIGN_IN_URL) });
    render(<Toaster />);
    await act(() => current().signInWithGoogle());
    await user.click(screen.getByRole('button', { name: 'Copy URL' }));
    expect(writeText).toHaveBeenCalledWith(SIGN_IN_URL);
    expect(getToasts()[0]).toMatchObject({
      title: 'URL Copied',
      description: 'The sign-in URL has been copied to your clipboard',
      duration: 1000,
    });

    await act(() => current().signInWithGoogle());
    writeText.mockRejectedValueOnce(new Error('denied'));
    await user.click(screen.getByRole('button', { name: 'Copy URL' }));
    expect(console.error).toHaveBeenCalledWith(
      'Failed to copy URL: ',
      expect.objectContaining({ message: 'denied' }),
    );
  });
});
