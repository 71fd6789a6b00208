export interface ScreenshotBackground {
  value: string;
  label: string;
  /** Utility classes of the backdrop. */
  style: string;
}

export const SCREENSHOT_BACKGROUNDS: readonly ScreenshotBackground[] = [
  { value: 'black', label: 'Black', style: 'bg-black' },
  {
    value: 'gradient-1',
    label: 'Purple',
    style: 'bg-gradient-to-br from-purple-400 to-indigo-600',
  },
  { value: 'gradient-2', label: 'Blue', style: 'bg-gradient-to-br from-blue-400 to-cyan-600' },
  {
    value: 'gradient-3',
    label: 'Green',
    style: 'bg-gradient-to-br from-green-400 to-emerald-600',
  },
  { value: 'gradient-4', label: 'Orange', style: 'bg-gradient-to-br from-orange-400 to-red-600' },
  { value: 'gradient-5', label: 'Pink', style: 'bg-gradient-to-br from-pink-400 to-purple-600' },
];

/** The backdrop of a background value; an unknown value counts as the first entry. */
export function screenshotBackground(value: string): ScreenshotBackground {
  return (
    SCREENSHOT_BACKGROUNDS.find((entry) => entry.value === value) ?? SCREENSHOT_BACKGROUNDS[0]!
  );
}
