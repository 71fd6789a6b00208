// The card's shadow as the picture draws it on its canvas: a box-shadow inside the picture's SVG
// drawing is slow in the desktop window's engine and comes out there as a hard band, so the
// drawing carries none.
export interface ShadowLayer {
  /** Downward offset, blur radius and spread in CSS pixels. */
  offsetY: number;
  blur: number;
  spread: number;
  color: string;
}

// The style sheet's extra-large shadow (`shadow-xl`), which the live preview's card wears.
export const CARD_SHADOW: readonly ShadowLayer[] = [
  { offsetY: 20, blur: 25, spread: -5, color: 'rgb(0 0 0 / 0.1)' },
  { offsetY: 8, blur: 10, spread: -6, color: 'rgb(0 0 0 / 0.1)' },
];
