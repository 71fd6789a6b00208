import { forceParsing } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { toSvg } from 'html-to-image';
import { drawCardShadow, type RoundedBox } from './drawCardShadow';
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
  mustMeasureContent: boolean;
}

interface MeasurableView {
  measure(): void;
}

// A pass that keeps changing heights this often is a layout that does not settle; the picture is
// taken as it stands rather than never.
const MAX_MEASURE_PASSES = 10;

/** Every line's height as the view knows it: the gutter's line numbers are placed by these. */
const knownHeights = (view: EditorView) =>
  view.viewportLineBlocks.map((block) => block.height).join(' ');

/**
 * Lines never drawn before carry estimated heights, and a measure pass reads the drawn lines'
 * heights only when it sees the content change; one that does not leaves the line numbers at the
 * estimates, drifting from wrapped lines. Each pass here reads every drawn line, and the gutter is
 * redrawn whenever a height changes; the heights are final once a pass changes none.
 */
function measureUntilSettled(view: EditorView, state: PrintableViewState) {
  let heights = knownHeights(view);
  for (let pass = 0; pass < MAX_MEASURE_PASSES; pass += 1) {
    state.mustMeasureContent = true;
    (view as unknown as MeasurableView).measure();
    const measured = knownHeights(view);
    if (measured === heights) return;
    heights = measured;
  }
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
  const printable = views.flatMap((view) => {
    const state = (view as unknown as { viewState?: Partial<PrintableViewState> }).viewState;
    return typeof state?.printing === 'boolean'
      ? [{ view, state: state as PrintableViewState }]
      : [];
  });
  for (const view of views) forceParsing(view, view.state.doc.length, PARSE_BUDGET_MS);
  for (const { view, state } of printable) {
    state.printing = true;
    measureUntilSettled(view, state);
  }
  return () => {
    for (const { view, state } of printable) {
      state.printing = false;
      (view as unknown as MeasurableView).measure();
    }
  };
}

/** The element's layout box at (x, y), scaled, with its corners' radius. */
function roundedBox(element: HTMLElement, x: number, y: number, scale: number): RoundedBox {
  return {
    x: x * scale,
    y: y * scale,
    width: element.offsetWidth * scale,
    height: element.offsetHeight * scale,
    radius: parseFloat(getComputedStyle(element).borderTopLeftRadius) * scale,
  };
}

async function loadImage(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = url;
  await image.decode();
  return image;
}

/**
 * Draws the preview on a canvas kept in memory: the desktop window's engine would otherwise
 * draw it through the graphics card and read every pixel back for the encoding, seconds more for
 * 200 lines where the card is emulated in software.
 */
async function drawPicture(node: HTMLElement, width: number, height: number) {
  const svg = await toSvg(node, {
    includeStyleProperties: PICTURE_STYLE_PROPERTIES,
    filter: isShown,
    // The page uses only the system's fonts, so there is nothing to embed; looking costs a pass
    // over every style rule and every element.
    skipFonts: true,
  });
  const image = await loadImage(svg);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true })!;
  context.drawImage(image, 0, 0, width, height);
  return context;
}

/** The largest size at twice the preview's that the engine's canvas allows. */
function pictureSize(node: HTMLElement) {
  const width = node.offsetWidth * PIXEL_RATIO;
  const height = node.offsetHeight * PIXEL_RATIO;
  const shrink = Math.min(
    1,
    MAX_CANVAS_SIDE / width,
    MAX_CANVAS_SIDE / height,
    Math.sqrt(MAX_CANVAS_AREA / (width * height)),
  );
  return { width: Math.floor(width * shrink), height: Math.floor(height * shrink) };
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
}

/** The preview as PNG bytes at twice its on-screen size, transparent outside the backdrop. */
export async function renderScreenshotPng(node: HTMLElement): Promise<Uint8Array> {
  const restore = layOutEveryLine(node);
  try {
    const { width, height } = pictureSize(node);
    const card = node.querySelector<HTMLElement>('[data-picture-card]');
    const { paddingLeft, paddingTop } = getComputedStyle(node);
    const context = await drawPicture(node, width, height);
    if (card) {
      const scale = width / node.offsetWidth;
      drawCardShadow(
        context,
        roundedBox(node, 0, 0, scale),
        roundedBox(card, parseFloat(paddingLeft), parseFloat(paddingTop), scale),
        scale,
      );
    }
    const blob = await encodePng(context.canvas);
    if (!blob || blob.size === 0) throw new Error('The picture came out empty');
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    restore();
  }
}
