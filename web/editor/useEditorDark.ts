import { useAtomValue } from 'jotai';
import { themeAtom, type Theme } from '@/shell/theme/themeAtom';

function systemIsDark(): boolean {
  return typeof window.matchMedia === 'function'
    ? window.matchMedia('(prefers-color-scheme: dark)').matches
    : false;
}

/** Whether a theme choice draws dark; "system" asks the operating system at this moment. */
export function isDarkTheme(theme: Theme | string | undefined): boolean {
  return theme === 'dark' || (theme === 'system' && systemIsDark());
}

/** The editor's look: the override when given, else the theme preference; tested at each draw. */
export function useEditorDark(themeOverride?: Theme): boolean {
  const theme = useAtomValue(themeAtom);
  return isDarkTheme(themeOverride ?? theme);
}
