import { toBlob } from 'html-to-image';

// Chromium refuses canvases beyond 32,767 pixels a side or about 268 million pixels in all.
const MAX_CANVAS_SIDE = 32_767;
const MAX_CANVAS_AREA = 268_435_456;
const PIXEL_RATIO = 2;

/**
 * The preview as PNG bytes at twice its on-screen size, transparent outside the backdrop. The
 * code view draws only the lines near the visible part of the window; the print signal makes it
 * lay out every line, and the copy is taken at once, before it trims them again.
 */
export async function renderScreenshotPng(node: HTMLElement): Promise<Uint8Array> {
  window.dispatchEvent(new Event('beforeprint'));
  const width = node.offsetWidth * PIXEL_RATIO;
  const height = node.offsetHeight * PIXEL_RATIO;
  const fits =
    width <= MAX_CANVAS_SIDE && height <= MAX_CANVAS_SIDE && width * height <= MAX_CANVAS_AREA;
  const blob = await toBlob(node, { pixelRatio: PIXEL_RATIO, skipAutoScale: fits });
  if (!blob || blob.size === 0) throw new Error('The picture came out empty');
  return new Uint8Array(await blob.arrayBuffer());
}
