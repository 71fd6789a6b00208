import type { QueryClient } from '@tanstack/react-query';
import { getDefaultStore, type PrimitiveAtom } from 'jotai';
import { RESET } from 'jotai/utils';
import { CHAT_WIDTH_KEY } from '@/data/chatWidthKey';
import {
  codeFontSizeAtom,
  defaultLanguageAtom,
  lowercaseTagsAtom,
  multiSelectModeAtom,
  selectedFragmentIdAtom,
  selectedSnippetIdAtom,
  selectedSnippetIdsAtom,
  settingsOpenAtom,
  settingsTabAtom,
  snippetListVisibleAtom,
  tagDelimiterAtom,
} from '@/data/atoms';

/** Choices of whoever uses this browser, not of an account: they outlive a sign-out. */
export const DEVICE_PREFERENCE_KEYS: ReadonlySet<string> = new Set([
  'theme',
  'accentColor',
  CHAT_WIDTH_KEY,
  'markdown-preview-visible',
]);

function pageStorage(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

/**
 * Removes every key of the page's local storage except the device preferences: the stored
 * session, the chat history, the open snippet and fragment, pending edits and anything an account
 * leaves there later, so the next person on this browser finds none of it.
 */
export function clearAccountStorage(storage: Storage | null = pageStorage()): void {
  if (!storage) return;
  try {
    const keys: string[] = [];
    for (let index = 0; index < storage.length; index += 1) {
      const key = storage.key(index);
      if (key !== null && !DEVICE_PREFERENCE_KEYS.has(key)) keys.push(key);
    }
    for (const key of keys) storage.removeItem(key);
  } catch (error) {
    console.error('Could not clear the browser storage:', error);
  }
}

type ResettableAtom<Value> = PrimitiveAtom<Value> & { init: Value };

/** Puts the page's shared state back to what a fresh page load holds before anyone signs in. */
export function resetAccountState(store = getDefaultStore()): void {
  const reset = <Value>(held: ResettableAtom<Value>) => store.set(held, held.init);
  store.set(selectedSnippetIdAtom, RESET);
  store.set(selectedFragmentIdAtom, RESET);
  reset(selectedSnippetIdsAtom);
  reset(multiSelectModeAtom);
  reset(settingsOpenAtom);
  reset(settingsTabAtom);
  reset(defaultLanguageAtom);
  reset(lowercaseTagsAtom);
  reset(tagDelimiterAtom);
  reset(codeFontSizeAtom);
  reset(snippetListVisibleAtom);
}

/** Everything of the signed-out account that the page keeps beside the database: storage, state, cached reads. */
export function forgetAccount(queryClient: QueryClient | undefined): void {
  clearAccountStorage();
  resetAccountState();
  queryClient?.clear();
}
