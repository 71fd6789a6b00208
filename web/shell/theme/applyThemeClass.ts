import type { Theme } from './themeAtom';

export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** "light" or "dark" for a theme; "system" is resolved against the operating system right now. */
export function resolveTheme(theme: Theme): 'light' | 'dark' {
  if (theme !== 'system') return theme;
  return window.matchMedia?.(DARK_SCHEME_QUERY).matches ? 'dark' : 'light';
}

/** Puts exactly one of "light" and "dark" on the document root. */
export function applyThemeClass(theme: Theme, root: HTMLElement = document.documentElement): void {
  root.classList.remove('light', 'dark');
  root.classList.add(resolveTheme(theme));
}
