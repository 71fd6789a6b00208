import { useEffect, useRef, type RefObject } from 'react';
import { detectPlatform } from '@/shell/platform/detectPlatform';

export interface SnippetListKeyActions {
  searchField: RefObject<HTMLInputElement | null>;
  hasSelection: () => boolean;
  isMultiSelectMode: () => boolean;
  openConfirmation: () => void;
  selectAllShown: () => void;
  leaveSelectionMode: () => void;
}

function isMacPlatform(): boolean {
  const platform = detectPlatform();
  return platform === 'macOS' || platform === 'macOS-arm';
}

/**
 * The list's window-wide keys, wherever the focus is: the platform modifier with "/" toggles the
 * search field's focus; Control or Command with Backspace or Delete asks to remove the selection,
 * with "a" (in selection mode) selects every shown row. Escape leaves selection mode, the one way
 * out on a narrow window, where the mode's toggle is absent.
 */
export function useSnippetListKeys(actions: SnippetListKeyActions): void {
  const latest = useRef(actions);
  useEffect(() => {
    latest.current = actions;
  });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      const platformModifier = isMacPlatform() ? event.metaKey : event.ctrlKey;
      if (event.key === '/' && platformModifier) {
        event.preventDefault();
        const field = current.searchField.current;
        if (!field) return;
        if (document.activeElement === field) field.blur();
        else field.focus();
        return;
      }
      const anyModifier = event.ctrlKey || event.metaKey;
      if (event.key === 'Escape' && !anyModifier) {
        // An open dialog or menu takes its own Escape first.
        const overlayOpen = document.querySelector(
          '[role="dialog"], [role="alertdialog"], [role="menu"]',
        );
        if (current.isMultiSelectMode() && !event.defaultPrevented && !overlayOpen)
          current.leaveSelectionMode();
        return;
      }
      if (!anyModifier) return;
      if ((event.key === 'Backspace' || event.key === 'Delete') && current.hasSelection()) {
        event.preventDefault();
        current.openConfirmation();
        return;
      }
      if (event.key === 'a' && current.isMultiSelectMode()) {
        event.preventDefault();
        current.selectAllShown();
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);
}
