import { useState } from 'react';

interface DraftState {
  owner: string | null;
  stored: string;
  text: string;
  editing: boolean;
}

export interface FieldDraft {
  text: string;
  /** A keystroke: the field is being edited until `commit`. */
  edit: (text: string) => void;
  /** Shows `text` without editing, e.g. a value about to be written by someone else. */
  show: (text: string) => void;
  /** Ends editing; returns the text to write, or null when the stored value already holds it. */
  commit: () => string | null;
}

/**
 * The editable copy of one stored text field of the open record. While the person edits it, what
 * they typed stays whatever records arrive; otherwise it follows the stored value when that value
 * changes. A record whose value of this field did not change resets nothing.
 */
export function useFieldDraft(owner: string | null, stored: string): FieldDraft {
  const [state, setState] = useState<DraftState>({ owner, stored, text: stored, editing: false });
  let current = state;
  if (state.owner !== owner) {
    current = { owner, stored, text: stored, editing: false };
    setState(current);
  } else if (state.stored !== stored) {
    current = { ...state, stored, text: state.editing ? state.text : stored };
    setState(current);
  }

  return {
    text: current.text,
    edit: (text) => setState((previous) => ({ ...previous, text, editing: true })),
    show: (text) => setState((previous) => ({ ...previous, text, editing: false })),
    commit: () => {
      if (!current.editing) return null;
      setState((previous) => ({ ...previous, editing: false }));
      return current.text === current.stored ? null : current.text;
    },
  };
}
