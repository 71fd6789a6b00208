import { act } from '@testing-library/react';
import { getDefaultStore } from 'jotai';
import { describe, expect, it, vi } from 'vitest';
import { defaultLanguageAtom, selectedSnippetIdAtom, selectedSnippetIdsAtom } from '@/data/atoms';
import { quietAuthTests, shownNotice } from './testSupport/authProviderTests';
import { fakeAuthBackend, makeSession } from './testSupport/fakeAuthBackend';
import { renderAuthProvider } from './testSupport/renderAuthProvider';

quietAuthTests();

describe('sign-out', () => {
  it('captures, clears the local data, ends the session, goes to /auth and says so, in order', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    const order: string[] = [];
    rendered.analytics.capture.mockImplementation((event: string) => order.push(event));
    rendered.database.disconnectAndClear.mockImplementation(async () => {
      order.push('disconnectAndClear');
    });
    backend.signOut.mockImplementation(async () => {
      order.push('backend sign-out');
      return { error: null };
    });
    await act(() => rendered.current().signOut());
    expect(order).toEqual(['user_signed_out', 'disconnectAndClear', 'backend sign-out']);
    expect(rendered.current()).toMatchObject({ session: null, user: null, profile: null });
    expect(rendered.path()).toBe('/auth');
    expect(shownNotice()).toEqual({
      title: 'Signed Out',
      description: "You've been successfully signed out.",
    });
  });

  it.each([
    {
      answer: 'an error (backend unreachable)',
      global: async () => ({ error: new Error('Failed to fetch') }),
    },
    {
      answer: 'a throw (HTML instead of JSON)',
      global: async (): Promise<{ error: Error | null }> => {
        throw new SyntaxError('Unexpected token < in JSON');
      },
    },
  ])('a backend sign-out answering $answer still signs this device out', async ({ global }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    backend.signOut.mockImplementationOnce(global).mockImplementationOnce(async () => {
      backend.emit('SIGNED_OUT', null);
      return { error: null };
    });
    await act(() => rendered.current().signOut());
    expect(backend.signOut.mock.calls).toEqual([[], [{ scope: 'local' }]]);
    expect(rendered.current()).toMatchObject({ session: null, user: null, profile: null });
    expect(rendered.path()).toBe('/auth');
    expect(shownNotice()).toEqual({
      title: 'Signed Out',
      description: "You've been successfully signed out.",
    });
  });

  it('leaves only the device preferences in browser storage and forgets the open snippet', async () => {
    const account = {
      // Stored sessions that cannot be parsed go as well.
      tavrin_auth_token: '{"access_token":',
      'tavrin_auth_token-code-verifier': '"v"',
      'ai-chat-messages': '[]',
      selectedSnippetId: '"snippet-1"',
      selectedFragmentId: '"fragment-1"',
      'tavrin-pending-edits:snippet-1': '{}',
    };
    const device = {
      theme: '"dark"',
      accentColor: '"teal"',
      'ai-chat-width': '420',
      'markdown-preview-visible': 'true',
    };
    for (const [key, value] of Object.entries({ ...account, ...device }))
      localStorage.setItem(key, value);
    const store = getDefaultStore();
    store.set(selectedSnippetIdAtom, 'snippet-1');
    store.set(selectedSnippetIdsAtom, new Set(['snippet-1', 'snippet-2']));
    store.set(defaultLanguageAtom, 'rust');
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend });
    try {
      await act(() => rendered.current().signOut());
      expect(Object.fromEntries(Object.entries(localStorage))).toEqual(device);
      expect(store.get(selectedSnippetIdAtom)).toBeNull();
      expect(store.get(selectedSnippetIdsAtom).size).toBe(0);
      expect(store.get(defaultLanguageAtom)).toBe('plaintext');
    } finally {
      localStorage.clear();
    }
  });

  it('a failing local wipe keeps the session and the address and shows "Sign Out Failed"', async () => {
    const backend = fakeAuthBackend();
    backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
    const rendered = await renderAuthProvider({ backend, path: '/app?view=trash' });
    rendered.database.disconnectAndClear.mockRejectedValue(new Error('database is locked'));
    await act(() => rendered.current().signOut());
    expect(backend.signOut).not.toHaveBeenCalled();
    expect(rendered.current().session).not.toBeNull();
    expect(rendered.path()).toBe('/app?view=trash');
    expect(shownNotice()).toEqual({ title: 'Sign Out Failed', description: 'database is locked' });
  });
});
