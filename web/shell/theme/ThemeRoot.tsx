import { useAtomValue } from 'jotai';
import { useLayoutEffect, type ReactNode } from 'react';
import { ACCENT_COLORS, accentColorAtom } from './accentColors';
import { applyThemeClass } from './applyThemeClass';
import { themeAtom } from './themeAtom';

const ACCENT_CLASSES = ACCENT_COLORS.map((accent) => `accent-${accent.name}`);

/** Keeps the theme and accent classes of the document root in step with the two preferences. */
export function ThemeRoot({ children }: { children?: ReactNode }) {
  const theme = useAtomValue(themeAtom);
  const accentColor = useAtomValue(accentColorAtom);

  // "system" is resolved here, once per change of either preference; no listener follows the OS.
  useLayoutEffect(() => {
    const root = document.documentElement;
    applyThemeClass(theme, root);
    root.classList.remove(...ACCENT_CLASSES);
    root.classList.add(`accent-${accentColor}`);
  }, [theme, accentColor]);

  return <>{children}</>;
}
