import { persistedChoiceAtom } from './persistedChoiceAtom';

export const ACCENT_COLORS = [
  { name: 'grey', label: 'Grey', swatchClass: 'bg-slate-500' },
  { name: 'blue', label: 'Blue', swatchClass: 'bg-blue-600' },
  { name: 'green', label: 'Green', swatchClass: 'bg-green-600' },
  { name: 'purple', label: 'Purple', swatchClass: 'bg-violet-600' },
  { name: 'orange', label: 'Orange', swatchClass: 'bg-orange-500' },
  { name: 'pink', label: 'Pink', swatchClass: 'bg-pink-500' },
  { name: 'teal', label: 'Teal', swatchClass: 'bg-teal-500' },
] as const;

export type AccentColor = (typeof ACCENT_COLORS)[number]['name'];

const ACCENT_NAMES = ACCENT_COLORS.map((accent) => accent.name);

/** The chosen accent colour, kept under "accentColor"; "grey" by default. */
export const accentColorAtom = persistedChoiceAtom<AccentColor>(
  'accentColor',
  ACCENT_NAMES,
  'grey',
);
