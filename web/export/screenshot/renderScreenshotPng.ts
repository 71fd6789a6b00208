import { forceParsing } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { toBlob } from 'html-to-image';
import { PICTURE_STYLE_PROPERTIES } from './pictureStyleProperties';

// Colours beyond the visible lines need the rest of the text parsed first.
const PARSE_BUDGET_MS = 3000;

// Chromium refuses canvases beyond 32,767 pixels a side or about 268 million pixels in all.
const MAX_CANVAS_SIDE = 32_767;
const MAX_CANVAS_AREA = 268_435_456;
const PIXEL_RATIO = 2;

// Parts laid out but not shown (the fold markers, the editor's hidden helpers) stay out of the
// drawing: copying them costs as much as copying the code.
const isShown = (node: Node) =>
  !(node instanceof Element) || getComputedStyle(node).display !== 'none';

interface PrintableViewState {
  printing: boolean;
}

interface MeasurableView {
  measure(): void;
}

/**
 * The code view draws only the lines near the visible part of the window and leaves gaps for the
 * rest. While printing it lays out every line, so the picture is taken in that mode. The switch
 * is the view's own print mode (pinned editor version); without it the picture keeps the gaps.
 */
function layOutEveryLine(node: HTMLElement): () => void {
  const views = [...node.querySelectorAll<HTMLElement>('.cm-editor')]
    .map((element) => EditorView.findFromDOM(element))
    .filter((view): view is EditorView => view !== null);
  const printable = views.filter((view) => {
    const state = (view as unknown as { viewState?: Partial<PrintableViewState> }).viewState;
    return typeof state?.printing === 'boolean';
  });
  for (const view of views) forceParsing(view, view.state.doc.length, PARSE_BUDGET_MS);
  const setPrinting = (printing: boolean) => {
    for (const view of printable) {
      (view as unknown as { viewState: PrintableViewState }).viewState.printing = printing;
      (view as unknown as MeasurableView).measure();
    }
  };
  setPrinting(true);
  return () => setPrinting(false);
}

/** The preview as PNG bytes at twice its on-screen size, transparent outside the backdrop. */
export async function renderScreenshotPng(node: HTMLElement): Promise<Uint8Array> {
  const restore = layOutEveryLine(node);
  try {
    const width = node.offsetWidth * PIXEL_RATIO;
    const height = node.offsetHeight * PIXEL_RATIO;
    const fits =
      width <= MAX_CANVAS_SIDE && height <= MAX_CANVAS_SIDE && width * height <= MAX_CANVAS_AREA;
    const blob = await toBlob(node, {
      pixelRatio: PIXEL_RATIO,
      skipAutoScale: fits,
      includeStyleProperties: PICTURE_STYLE_PROPERTIES,
      filter: isShown,
      // The page uses only the system's fonts, so there is nothing to embed; looking costs a pass
      // over every style rule and every element.
      skipFonts: true,
      // The backdrop's own shadow falls outside the picture, apart from its transparent corners,
      // where it does not belong; blurring it over the whole picture is slow in the desktop window.
      style: { boxShadow: 'none' },
    });
    if (!blob || blob.size === 0) throw new Error('The picture came out empty');
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    restore();
  }
}
