import { atom } from 'jotai';

/** Window narrower than 768 pixels; false until a `useIsMobile` caller has measured once. */
export const isMobileAtom = atom(false);

export const MOBILE_BREAKPOINT_PX = 768;
