// Shared set-up of the AuthProvider tests: a fixed clock reading, the notice on show, and each
// test starting with no notice and a quiet console.
import { afterEach, beforeEach, vi } from 'vitest';
import { getToasts, resetToastStoreForTests } from '@/kit/toastStore';
import { removeHostBridge } from '@/shell/bridge/testSupport/fakeHostBridge';

export const NOW = Date.parse('2026-03-01T12:00:00.000Z');

export function shownNotice() {
  const [record] = getToasts();
  return record?.open ? { title: record.title, description: record.description } : null;
}

/** Each test starts with no notice and a quiet console, and leaves real timers, no spies and no host bridge. */
export function quietAuthTests(): void {
  beforeEach(() => {
    resetToastStoreForTests();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    removeHostBridge();
  });
}
