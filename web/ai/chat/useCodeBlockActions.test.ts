import { renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import type { Snippet } from '@/data/snippetTypes';
import { chatSaveDate, useCodeBlockActions } from './useCodeBlockActions';

const toast = vi.hoisted(() => vi.fn());
vi.mock('@/kit/useToast', () => ({ toast }));

type Callbacks = { onSuccess?: (result: unknown) => void; onError?: (error: unknown) => void };

/** Mutations that succeed at once with the given result. */
function fakeMutation(result: unknown) {
  return {
    mutate: vi.fn((_input: unknown, callbacks?: Callbacks) => callbacks?.onSuccess?.(result)),
    mutateAsync: vi.fn(),
    isPending: false,
    error: null,
    reset: vi.fn(),
  };
}

function mutations() {
  return {
    createSnippet: fakeMutation({ id: 'new', fragments: [{ id: 'new-f' }] }),
    updateFragment: fakeMutation({}),
    createFragment: fakeMutation({}),
  };
}

const open = { id: 's-1', title: 'Queries' } as Snippet;

describe('useCodeBlockActions', () => {
  afterEach(() => toast.mockReset());

  it('saves a block without language or title as plaintext named by the date', () => {
    // The clock stands still, so the name cannot pass a minute between the test and the hook.
    vi.useFakeTimers({ toFake: ['Date'], now: new Date(2026, 11, 17, 8, 23, 59, 999) });
    onTestFinished(() => void vi.useRealTimers());
    const fakes = mutations();
    const { result } = renderHook(() => useCodeBlockActions(fakes as never, null));
    const date = chatSaveDate();
    result.current.saveAsSnippet('a\nb', '');
    expect(fakes.createSnippet.mutate.mock.calls[0]![0]).toEqual({
      title: `Snippet from AI Chat ${date}`,
      description: 'Code snippet generated from AI chat',
      tags: [],
    });
    expect(fakes.updateFragment.mutate.mock.calls[0]![0]).toEqual({
      id: 'new-f',
      snippetId: 'new',
      content: 'a\nb',
      language: 'plaintext',
      title: `plaintext from AI Chat ${date}`,
    });
    expect(toast).toHaveBeenCalledWith({ title: 'Code saved as new snippet!' });
  });

  it('writes no fragment when the new snippet comes back without its first fragment', () => {
    const fakes = { ...mutations(), createSnippet: fakeMutation({ id: 'new', fragments: [] }) };
    const { result } = renderHook(() => useCodeBlockActions(fakes as never, null));
    result.current.saveAsSnippet('a\nb', 'sql', 'main.py');
    expect(fakes.updateFragment.mutate).not.toHaveBeenCalled();
    expect(toast).not.toHaveBeenCalled();
  });

  it('adds a block to the open snippet with its language word as written', () => {
    const fakes = mutations();
    const { result } = renderHook(() => useCodeBlockActions(fakes as never, open));
    result.current.addToOpenSnippet('x\ny', 'Python', 'app.py');
    expect(fakes.createFragment.mutate.mock.calls[0]![0]).toEqual({
      snippetId: 's-1',
      title: 'app.py',
      content: 'x\ny',
      language: 'Python',
    });
    expect(toast).toHaveBeenCalledWith({
      title: 'Code added to current snippet!',
      description: 'Added to Queries',
    });
  });

  it('asks for a snippet when none is open', () => {
    const fakes = mutations();
    const { result } = renderHook(() => useCodeBlockActions(fakes as never, null));
    result.current.addToOpenSnippet('x\ny', 'sql');
    expect(fakes.createFragment.mutate).not.toHaveBeenCalled();
    expect(toast).toHaveBeenCalledWith({
      title: 'Please select a snippet first',
      variant: 'destructive',
    });
  });

  it('reports a failure while starting the save', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const fakes = mutations();
    fakes.createSnippet.mutate.mockImplementation(() => {
      throw new Error('no owner');
    });
    const { result } = renderHook(() => useCodeBlockActions(fakes as never, null));
    result.current.saveAsSnippet('a\nb', 'sql');
    expect(console.error).toHaveBeenCalledWith('Error saving code block:', expect.any(Error));
    expect(toast).toHaveBeenCalledWith({
      title: 'Failed to save code block',
      variant: 'destructive',
    });
  });
});
