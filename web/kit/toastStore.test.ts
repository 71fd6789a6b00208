import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  dismissToast,
  getToasts,
  resetToastStoreForTests,
  subscribeToToasts,
  toast,
  TOAST_REMOVE_DELAY_MS,
} from './toastStore';

beforeEach(() => {
  vi.useFakeTimers();
  resetToastStoreForTests();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('titled notice store', () => {
  it('numbers notices from "1" and keeps only the newest, open', () => {
    const first = toast({ title: 'First' });
    const second = toast({ title: 'Second', description: 'replaces the first' });

    expect(first.id).toBe('1');
    expect(second.id).toBe('2');
    expect(getToasts()).toEqual([
      expect.objectContaining({
        id: '2',
        title: 'Second',
        description: 'replaces the first',
        open: true,
      }),
    ]);
  });

  it('merges an update into the record with the same id only', () => {
    const shown = toast({ title: 'Saving', variant: 'destructive' });
    shown.update({ description: 'halfway' });
    expect(getToasts()[0]).toEqual(
      expect.objectContaining({
        id: shown.id,
        title: 'Saving',
        description: 'halfway',
        variant: 'destructive',
      }),
    );

    toast({ title: 'Other' });
    shown.update({ title: 'Ignored' });
    expect(getToasts()).toEqual([expect.objectContaining({ title: 'Other' })]);
  });

  it('closes a dismissed notice at once and removes it 5000 ms later, with one timer per id', () => {
    const shown = toast({ title: 'Bye' });
    shown.dismiss();
    expect(getToasts()).toEqual([expect.objectContaining({ id: shown.id, open: false })]);

    vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS - 1000);
    dismissToast(shown.id); // a second dismissal must not push the removal back
    vi.advanceTimersByTime(999);
    expect(getToasts()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(getToasts()).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('dismisses every notice when no id is given', () => {
    toast({ title: 'Only one' });
    dismissToast();
    expect(getToasts().every((record) => record.open === false)).toBe(true);
    vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS);
    expect(getToasts()).toEqual([]);
  });

  it('closing through the record (close button, Escape, timeout) is a dismissal', () => {
    toast({ title: 'Closable' });
    getToasts()[0]?.onOpenChange?.(false);
    expect(getToasts()[0]?.open).toBe(false);
    vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS);
    expect(getToasts()).toEqual([]);
  });

  it('a removal scheduled for a notice that is already gone finds nothing', () => {
    const old = toast({ title: 'Old' });
    old.dismiss();
    const current = toast({ title: 'Current' });
    vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS);
    expect(getToasts()).toEqual([expect.objectContaining({ id: current.id, open: true })]);
    dismissToast('no-such-id');
    vi.advanceTimersByTime(TOAST_REMOVE_DELAY_MS);
    expect(getToasts()).toEqual([expect.objectContaining({ id: current.id })]);
  });

  it('pushes every change to all subscribers until they leave', () => {
    const seenA: number[] = [];
    const seenB: number[] = [];
    const leaveA = subscribeToToasts((list) => seenA.push(list.length));
    subscribeToToasts((list) => seenB.push(list.length));

    const shown = toast({ title: 'Hello' });
    shown.update({ title: 'Hello again' });
    leaveA();
    shown.dismiss();

    expect(seenA).toEqual([1, 1]);
    expect(seenB).toEqual([1, 1, 1]);
  });
});
