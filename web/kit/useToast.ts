import { useSyncExternalStore } from 'react';
import { dismissToast, getToasts, subscribeToToasts, toast, type ToastRecord } from './toastStore';

export { toast } from './toastStore';

export interface UseToastResult {
  toasts: readonly ToastRecord[];
  toast: typeof toast;
  dismiss: (id?: string) => void;
}

export function useToast(): UseToastResult {
  const toasts = useSyncExternalStore(subscribeToToasts, getToasts, getToasts);
  return { toasts, toast, dismiss: dismissToast };
}
