// Shared set-up of the sign-in page tests: the page at an address over a fake backend, the
// notice on show, and each test starting with no notice and a quiet console.
import { screen } from '@testing-library/react';
import { Route, Routes } from 'react-router';
import { afterEach, beforeEach, vi } from 'vitest';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { AuthPage } from '../AuthPage';
import { fakeAuthBackend, makeSession } from './fakeAuthBackend';
import { renderAuthProvider } from './renderAuthProvider';

export function shownNotice() {
  const [record] = getToasts();
  return record?.open
    ? { title: record.title, description: record.description, variant: record.variant }
    : null;
}

export function signedInBackend() {
  const backend = fakeAuthBackend();
  backend.getSession.mockResolvedValue({ data: { session: makeSession() }, error: null });
  return backend;
}

export async function renderPage(path: string, backend = fakeAuthBackend()) {
  return renderAuthProvider({
    backend,
    path,
    children: (
      <Routes>
        <Route path="/auth" element={<AuthPage />} />
        <Route path="*" element={<p>elsewhere</p>} />
      </Routes>
    ),
  });
}

export function activeTab(): string | null {
  return screen.getByRole('tab', { selected: true }).textContent;
}

/** Each test starts with no notice and a quiet console, and leaves real timers, no spies and the address "/". */
export function quietAuthPageTests(): void {
  beforeEach(() => {
    resetToastStoreForTests();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    window.history.replaceState(null, '', '/');
  });
}
