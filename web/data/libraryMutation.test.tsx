import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useLibraryMutation } from './libraryMutation';

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('useLibraryMutation', () => {
  it.each([
    ['stored', true],
    ['refused', false],
  ])(
    'a write that is %s redraws nothing and settles its steps in order',
    async (_name, succeeds) => {
      const steps: string[] = [];
      const write = deferred<string>();
      let renders = 0;
      const { result } = renderHook(() => {
        renders += 1;
        return useLibraryMutation<string, string>({
          run: (input) => {
            steps.push(`run ${input}`);
            return write.promise;
          },
          journal: (input) => {
            steps.push(`noted ${input}`);
            return () => steps.push(`unnoted ${input}`);
          },
          onSuccess: (stored) => steps.push(`own success ${stored}`),
          onError: () => steps.push('own failure'),
        });
      });
      const rendered = renders;
      const caller = {
        onSuccess: vi.fn((stored: string) => steps.push(`caller success ${stored}`)),
        onError: vi.fn(() => steps.push('caller failure')),
      };
      act(() => result.current.mutate('typed', caller));
      expect(steps).toEqual(['noted typed', 'run typed']);
      await act(async () => {
        if (succeeds) write.resolve('typed');
        else write.reject(new Error('disk I/O error'));
        await write.promise.catch(() => {});
      });
      await vi.waitFor(() =>
        expect(steps.slice(2)).toEqual(
          succeeds
            ? ['own success typed', 'unnoted typed', 'caller success typed']
            : ['own failure', 'caller failure'],
        ),
      );
      // A keystroke's write must not redraw the screen that started it.
      expect(renders).toBe(rendered);
    },
  );
});
