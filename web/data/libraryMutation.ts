import { useLayoutEffect, useMemo, useRef } from 'react';

export interface MutationCallbacks<TResult> {
  onSuccess?: (result: TResult) => void;
  onError?: (error: unknown) => void;
}

/** A library write: started without waiting, with optional callbacks for this one call. */
export interface LibraryMutation<TInput, TResult> {
  mutate: (input: TInput, callbacks?: MutationCallbacks<TResult>) => void;
  mutateAsync: (input: TInput) => Promise<TResult>;
}

/** The message of a failure: its own when it has one, otherwise `fallback` or its text form. */
export function errorMessage(error: unknown, fallback?: string): string {
  if (error instanceof Error) return error.message;
  if (
    typeof error === 'object' &&
    error !== null &&
    typeof (error as { message?: unknown }).message === 'string'
  ) {
    return (error as { message: string }).message;
  }
  return fallback ?? String(error);
}

interface LibraryMutationOptions<TInput, TResult> {
  run: (input: TInput) => Promise<TResult>;
  /** The hook's own success step; runs before the caller's `onSuccess`. */
  onSuccess?: (result: TResult, input: TInput) => void;
  /** The hook's own failure step (its notice); runs before the caller's `onError`. */
  onError?: (error: unknown, input: TInput) => void;
  /**
   * Called synchronously as the write starts, to keep it across the page going away; what it
   * returns is called once the write is stored.
   */
  journal?: (input: TInput) => (() => void) | undefined;
}

/**
 * A write the screen starts and forgets. It keeps no state of its own for the screen to follow:
 * a keystroke's write would otherwise redraw the whole workspace when it starts and again when
 * it ends.
 */
export function useLibraryMutation<TInput, TResult>(
  options: LibraryMutationOptions<TInput, TResult>,
): LibraryMutation<TInput, TResult> {
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });

  return useMemo(() => {
    const mutateAsync = async (input: TInput) => {
      const { run, journal, onSuccess, onError } = latest.current;
      const stored = journal?.(input);
      let result: TResult;
      try {
        result = await run(input);
      } catch (error) {
        onError?.(error, input);
        throw error;
      }
      onSuccess?.(result, input);
      stored?.();
      return result;
    };
    // Library callers start several writes at once (bulk actions); each hears its own outcome.
    const mutate = (input: TInput, callbacks?: MutationCallbacks<TResult>) => {
      mutateAsync(input).then(
        (result) => callbacks?.onSuccess?.(result),
        (failure: unknown) => callbacks?.onError?.(failure),
      );
    };
    return { mutate, mutateAsync };
  }, []);
}
