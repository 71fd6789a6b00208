import { vi } from 'vitest';
import type { HostIpc } from '@/shell/bridge/hostBridge';

/**
 * Puts a desktop host on the page that answers each command with its entry in `answers`; an
 * Error entry is thrown, as a failing host command rejects. Returns the recorded `invoke`.
 */
export function fakeHost(answers: Record<string, unknown>) {
  const invoke = vi.fn(async (cmd: string) => {
    const answer = answers[cmd];
    if (answer instanceof Error) throw answer;
    return answer;
  });
  globalThis.__TAVRIN_DESKTOP__ = true;
  globalThis.__TAVRIN_IPC__ = { invoke } as unknown as HostIpc;
  return invoke;
}
