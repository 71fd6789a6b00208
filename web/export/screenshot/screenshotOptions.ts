import type { Fragment } from '@/data/snippetTypes';
import type { Theme } from '@/shell/theme/themeAtom';

export interface ScreenshotOptions {
  title: string;
  padding: number;
  background: string;
  language: string;
  darkMode: boolean;
  windowControls: boolean;
  hideLineNumbers: boolean;
  showWatermark: boolean;
}

export const SCREENSHOT_PADDING = { min: 16, max: 128, step: 8 } as const;

export function fragmentScreenshotTitle(fragment: Pick<Fragment, 'title'>): string {
  return fragment.title || 'Untitled';
}

/** A fresh set for a fragment; dark only when the theme is set to dark itself, not to "system". */
export function initialScreenshotOptions(
  fragment: Pick<Fragment, 'title' | 'language'>,
  theme: Theme,
): ScreenshotOptions {
  return {
    title: fragmentScreenshotTitle(fragment),
    padding: 64,
    background: 'gradient-1',
    language: fragment.language ?? 'plaintext',
    darkMode: theme === 'dark',
    windowControls: true,
    hideLineNumbers: false,
    showWatermark: true,
  };
}
