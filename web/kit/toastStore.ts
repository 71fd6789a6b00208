import type { ReactElement, ReactNode } from 'react';

export type ToastVariant = 'default' | 'destructive';

export interface ToastRecord {
  id: string;
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactElement;
  variant?: ToastVariant;
  duration?: number;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

export type ToastInput = Omit<ToastRecord, 'id'>;

export interface ToastHandle {
  id: string;
  dismiss: () => void;
  update: (record: ToastInput) => void;
}

/** A new notice replaces the one shown. */
export const TOAST_LIMIT = 1;
/** How long a dismissed notice stays in the list for its closing animation. */
export const TOAST_REMOVE_DELAY_MS = 5000;

type Listener = (toasts: readonly ToastRecord[]) => void;

let toasts: readonly ToastRecord[] = [];
let counter = 0;
const listeners = new Set<Listener>();
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function nextId(): string {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER;
  return counter.toString();
}

function publish(next: readonly ToastRecord[]): void {
  toasts = next;
  for (const listener of listeners) listener(toasts);
}

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  const timer = setTimeout(() => {
    removalTimers.delete(id);
    publish(toasts.filter((record) => record.id !== id));
  }, TOAST_REMOVE_DELAY_MS);
  removalTimers.set(id, timer);
}

/** Closes one notice, or all when no id is given; each is removed from the list 5000 ms later. */
export function dismissToast(id?: string): void {
  if (id === undefined) {
    for (const record of toasts) scheduleRemoval(record.id);
  } else {
    scheduleRemoval(id);
  }
  publish(
    toasts.map((record) =>
      id === undefined || record.id === id ? { ...record, open: false } : record,
    ),
  );
}

function updateToast(id: string, fields: ToastInput): void {
  publish(toasts.map((record) => (record.id === id ? { ...record, ...fields, id } : record)));
}

/** Shows a titled notice at once, in place of the one shown. */
export function toast(input: ToastInput): ToastHandle {
  const id = nextId();
  const dismiss = () => dismissToast(id);
  const record: ToastRecord = {
    ...input,
    id,
    open: true,
    onOpenChange: (open) => {
      input.onOpenChange?.(open);
      if (!open) dismiss();
    },
  };
  publish([record, ...toasts].slice(0, TOAST_LIMIT));
  return { id, dismiss, update: (fields) => updateToast(id, fields) };
}

export function getToasts(): readonly ToastRecord[] {
  return toasts;
}

export function subscribeToToasts(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Empties the store and its timers and restarts the ids; only tests need a fresh page. */
export function resetToastStoreForTests(): void {
  for (const timer of removalTimers.values()) clearTimeout(timer);
  removalTimers.clear();
  counter = 0;
  publish([]);
}
