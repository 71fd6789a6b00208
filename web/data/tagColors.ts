/** The tag palette: each entry is the background class a tag's `color` stores. */
export const TAG_COLORS = [
  { name: 'Blue', value: 'bg-blue-200' },
  { name: 'Green', value: 'bg-green-200' },
  { name: 'Purple', value: 'bg-violet-200' },
  { name: 'Orange', value: 'bg-orange-200' },
  { name: 'Pink', value: 'bg-pink-200' },
  { name: 'Teal', value: 'bg-teal-200' },
  { name: 'Grey', value: 'bg-slate-200' },
] as const;

export type TagColor = (typeof TAG_COLORS)[number]['value'];

/** A uniformly random palette class: the colour of a tag created without one. */
export function randomTagColor(): TagColor {
  return TAG_COLORS[Math.floor(Math.random() * TAG_COLORS.length)]!.value;
}
