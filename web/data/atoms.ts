import { atom } from 'jotai';
import { storedSelectionAtom } from './storedSelectionAtom';

// Process-wide state shared by screens that do not contain each other.

/** The open snippet; survives reloads under "selectedSnippetId". */
export const selectedSnippetIdAtom = storedSelectionAtom('selectedSnippetId');
/** The open fragment; survives reloads under "selectedFragmentId". */
export const selectedFragmentIdAtom = storedSelectionAtom('selectedFragmentId');

export const multiSelectModeAtom = atom(false);
/** The list's selection (also the AI's context set), in the order ids were added. */
export const selectedSnippetIdsAtom = atom<ReadonlySet<string>>(new Set<string>());

export type SettingsTab = 'account' | 'editor' | 'data';
export const settingsOpenAtom = atom(false);
export const settingsTabAtom = atom<SettingsTab>('account');

// Editor and AI preferences: in memory, filled from the user's settings row once it loads.
export const defaultLanguageAtom = atom('plaintext');
export const lowercaseTagsAtom = atom(true);
export const tagDelimiterAtom = atom('-');
export const codeFontSizeAtom = atom(14);

/** Whether the list pane shows on a wide window. */
export const snippetListVisibleAtom = atom(true);

export const selectedSnippetIdListAtom = atom((get) => [...get(selectedSnippetIdsAtom)]);

/** Adds the id, or removes it when present; always stores a new set so readers see the change. */
export const toggleSnippetSelectionAtom = atom(null, (get, set, id: string) => {
  const next = new Set(get(selectedSnippetIdsAtom));
  if (next.has(id)) next.delete(id);
  else next.add(id);
  set(selectedSnippetIdsAtom, next);
});

/** Empties the selection; the selection mode stays as it is. */
export const clearSnippetSelectionAtom = atom(null, (_get, set) => {
  set(selectedSnippetIdsAtom, new Set<string>());
});

/** Hands out the selection in insertion order, then empties it and leaves selection mode. */
export const takeSnippetSelectionAtom = atom(null, (get, set): string[] => {
  const ids = [...get(selectedSnippetIdsAtom)];
  set(selectedSnippetIdsAtom, new Set<string>());
  set(multiSelectModeAtom, false);
  return ids;
});

/** Opens the settings dialog, on `tab` when given, else on the tab last shown. */
export const openSettingsAtom = atom(null, (_get, set, tab?: SettingsTab) => {
  set(settingsOpenAtom, true);
  if (tab) set(settingsTabAtom, tab);
});

export const closeSettingsAtom = atom(null, (_get, set) => {
  set(settingsOpenAtom, false);
});

export const setSettingsTabAtom = atom(null, (_get, set, tab: SettingsTab) => {
  set(settingsTabAtom, tab);
});
