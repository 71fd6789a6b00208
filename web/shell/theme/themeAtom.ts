import { persistedChoiceAtom } from './persistedChoiceAtom';

export const THEMES = ['light', 'dark', 'system'] as const;
export type Theme = (typeof THEMES)[number];

/** The chosen theme, kept under "theme"; "system" follows the operating system when applied. */
export const themeAtom = persistedChoiceAtom<Theme>('theme', THEMES, 'system');
