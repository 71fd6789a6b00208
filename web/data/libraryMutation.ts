import { useMutation } from '@tanstack/react-query';
import { useCallback, useLayoutEffect, useMemo, useRef } from 'react';

export interface MutationCallbacks<TResult> {
  onSuccess?: (result: TResult) => void;
  onError?: (error: unknown) => void;
}

/** A library write: started without waiting, with optional callbacks for this one call. */
export interface LibraryMutation<TInput, TResult> {
  mutate: (input: TInput, callbacks?: MutationCallbacks<TResult>) => void;
  mutateAsync: (input: TInput) => Promise<TResult>;
  isPending: boolean;
  error: Error | null;
  reset: () => void;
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

export function useLibraryMutation<TInput, TResult>(
  options: LibraryMutationOptions<TInput, TResult>,
): LibraryMutation<TInput, TResult> {
  const mutation = useMutation<TResult, Error, TInput>({
    mutationFn: options.run,
    retry: false,
    onSuccess: (result, input) => options.onSuccess?.(result, input),
    onError: (error, input) => options.onError?.(error, input),
  });
  const { mutateAsync: startWrite, isPending, error, reset } = mutation;
  const journal = useRef(options.journal);
  useLayoutEffect(() => {
    journal.current = options.journal;
  });

  const mutateAsync = useCallback(
    async (input: TInput) => {
      const stored = journal.current?.(input);
      const result = await startWrite(input);
      stored?.();
      return result;
    },
    [startWrite],
  );

  // The query cache hands per-call callbacks only to the latest call of a hook; library callers
  // start several writes at once (bulk actions) and each must hear its own outcome.
  const mutate = useCallback(
    (input: TInput, callbacks?: MutationCallbacks<TResult>) => {
      mutateAsync(input).then(
        (result) => callbacks?.onSuccess?.(result),
        (failure: unknown) => callbacks?.onError?.(failure),
      );
    },
    [mutateAsync],
  );

  return useMemo(
    () => ({ mutate, mutateAsync, isPending, error, reset }),
    [mutate, mutateAsync, isPending, error, reset],
  );
}
