/** The rgb() text a browser computes for an "h s% l%" token triplet. */
export function hslToRgb(triplet: string): [number, number, number] {
  const [h, s, l] = triplet.split(/\s+/).map((part) => parseFloat(part)) as [
    number,
    number,
    number,
  ];
  const saturation = s / 100;
  const lightness = l / 100;
  const chroma = (1 - Math.abs(2 * lightness - 1)) * saturation;
  const x = chroma * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = lightness - chroma / 2;
  const [r, g, b] =
    h < 60
      ? [chroma, x, 0]
      : h < 120
        ? [x, chroma, 0]
        : h < 180
          ? [0, chroma, x]
          : h < 240
            ? [0, x, chroma]
            : h < 300
              ? [x, 0, chroma]
              : [chroma, 0, x];
  return [r, g, b].map((v) => (v + m) * 255) as [number, number, number];
}

export function parseRgb(text: string): [number, number, number] {
  const match = /rgba?\(([^)]+)\)/.exec(text);
  if (!match) throw new Error(`not an rgb colour: ${text}`);
  return match[1]!.split(/[ ,]+/).slice(0, 3).map(Number) as [number, number, number];
}

export function closeTo(
  actual: [number, number, number],
  expected: [number, number, number],
): boolean {
  return actual.every((value, i) => Math.abs(value - expected[i]!) <= 1);
}
