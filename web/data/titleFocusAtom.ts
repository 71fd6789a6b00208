import { atom } from 'jotai';

/** The snippet whose title field takes the focus, its text selected, once its header shows. */
export const titleFocusRequestAtom = atom<string | null>(null);
