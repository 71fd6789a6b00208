// Whether the code picture's line numbers stand beside their lines, read in the export preview page
// at the moment the picture's copy of the preview begins (its first clone of the preview element),
// for the browser checks and the desktop benchmark.

export interface GutterAlignment {
  /** False when the copy never began. */
  checked: boolean;
  /** The first line whose number's box differs from the line's by more than a pixel. */
  firstOff: { line: number; numberTop: number; lineTop: number } | null;
}

/** In the page: statements that watch for the copy; `window.gutterAlignment` then holds a GutterAlignment. */
export const watchGutterAlignmentScript = `
  window.gutterAlignment = { checked: false, firstOff: null };
  const preview = document.querySelector('[data-testid="screenshot-preview"]');
  const cloneNode = Node.prototype.cloneNode;
  Node.prototype.cloneNode = function (...cloneArgs) {
    if (this === preview) {
      Node.prototype.cloneNode = cloneNode;
      const lines = [...preview.querySelectorAll('.cm-content > .cm-line')];
      const numbers = [...preview.querySelectorAll('.cm-lineNumbers .cm-gutterElement')]
        .filter((element) => element.style.visibility !== 'hidden');
      let firstOff = null;
      for (const element of numbers) {
        const line = Number(element.textContent);
        const numberBox = element.getBoundingClientRect();
        const lineBox = lines[line - 1]?.getBoundingClientRect();
        if (!lineBox || Math.abs(numberBox.top - lineBox.top) > 1 ||
            Math.abs(numberBox.height - lineBox.height) > 1) {
          firstOff = { line, numberTop: numberBox.top, lineTop: lineBox?.top ?? NaN };
          break;
        }
      }
      if (!firstOff && numbers.length !== lines.length)
        firstOff = { line: numbers.length + 1, numberTop: NaN, lineTop: NaN };
      window.gutterAlignment = { checked: true, firstOff };
    }
    return cloneNode.apply(this, cloneArgs);
  };
`;

export function describeGutterAlignment(alignment: GutterAlignment): string {
  if (!alignment.checked) return 'not checked (the copy never began)';
  const off = alignment.firstOff;
  if (!off) return 'yes';
  return `no (from line ${off.line}: number at ${off.numberTop.toFixed(1)} px, line at ${off.lineTop.toFixed(1)} px)`;
}
