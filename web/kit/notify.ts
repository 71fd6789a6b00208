import type { ReactNode } from 'react';
import { toast as stackedToast, type ExternalToast } from 'sonner';

export type NotifyId = string | number;

export interface NotifyOptions {
  /** Second line under the text. */
  description?: ReactNode;
  /** Milliseconds the notice stays; 4000 unless given. */
  duration?: number;
  /** A button in the notice. */
  action?: { label: ReactNode; onClick: () => void };
  /** Replaces the notice with this id (for example a loading notice) instead of adding one. */
  id?: NotifyId;
}

export interface NotifyPromiseTexts<T> {
  loading: ReactNode;
  success: ReactNode | ((value: T) => ReactNode);
  error: ReactNode | ((error: unknown) => ReactNode);
}

function toSonnerOptions(options: NotifyOptions | undefined): ExternalToast | undefined {
  if (!options) return undefined;
  const { action, ...rest } = options;
  return action
    ? { ...rest, action: { label: action.label, onClick: () => action.onClick() } }
    : rest;
}

/** Stacked short notices for data, editing, AI, sharing, export, settings and import. */
export const notify = {
  success: (text: ReactNode, options?: NotifyOptions): NotifyId =>
    stackedToast.success(text, toSonnerOptions(options)),
  error: (text: ReactNode, options?: NotifyOptions): NotifyId =>
    stackedToast.error(text, toSonnerOptions(options)),
  info: (text: ReactNode, options?: NotifyOptions): NotifyId =>
    stackedToast.info(text, toSonnerOptions(options)),
  warning: (text: ReactNode, options?: NotifyOptions): NotifyId =>
    stackedToast.warning(text, toSonnerOptions(options)),
  /** Stays until dismissed or replaced. */
  loading: (text: ReactNode, options?: Pick<NotifyOptions, 'description' | 'id'>): NotifyId =>
    stackedToast.loading(text, { ...options, duration: Number.POSITIVE_INFINITY }),
  /** Closes every stacked notice, or the one with the given id. */
  dismiss: (id?: NotifyId): void => {
    stackedToast.dismiss(id);
  },
  /** Shows the loading text while the promise runs, then its success or error text; returns the same promise. */
  promise: <T>(promise: Promise<T>, texts: NotifyPromiseTexts<T>): Promise<T> => {
    stackedToast.promise(promise, {
      loading: texts.loading,
      success: (value: T) =>
        typeof texts.success === 'function' ? texts.success(value) : texts.success,
      error: (error: unknown) =>
        typeof texts.error === 'function' ? texts.error(error) : texts.error,
    });
    return promise;
  },
};
