import { CARD_SHADOW, type ShadowLayer } from './cardShadow';

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface RoundedBox extends Box {
  radius: number;
}

const roundedRect = (context: CanvasRenderingContext2D | Path2D, box: RoundedBox) =>
  context.roundRect(box.x, box.y, box.width, box.height, box.radius);

const within = (outer: Box, inner: Box) =>
  inner.x >= outer.x &&
  inner.y >= outer.y &&
  inner.x + inner.width <= outer.x + outer.width &&
  inner.y + inner.height <= outer.y + outer.height;

/** The layer's shape: the card grown by the spread (so shrunk), and moved down by the offset. */
function layerShape(layer: ShadowLayer, card: RoundedBox, scale: number): RoundedBox {
  const spread = layer.spread * scale;
  return {
    x: card.x - spread,
    y: card.y - spread + layer.offsetY * scale,
    width: card.width + 2 * spread,
    height: card.height + 2 * spread,
    radius: Math.max(0, card.radius + spread),
  };
}

/** Draws the blurred shape with the canvas's own shadow; only the shadow lands on the canvas. */
function blurShape(
  context: CanvasRenderingContext2D,
  shape: RoundedBox,
  color: string,
  blur: number,
) {
  // The shape itself lies one canvas width to the left; the shadow's offset brings it back.
  const away = context.canvas.width + shape.width + 4 * blur;
  context.shadowColor = color;
  // Neither is scaled by the canvas's transform; a canvas blur is the CSS blur radius.
  context.shadowBlur = blur;
  context.shadowOffsetX = away;
  context.shadowOffsetY = 0;
  context.fillStyle = 'black';
  context.beginPath();
  roundedRect(context, { ...shape, x: shape.x - away });
  context.fill();
}

/**
 * Blurring the card-sized shape is slow where the canvas is drawn in software (the desktop
 * window's engine), so the shadow is blurred once around a small shape of the same corners and
 * stretched: along a long straight edge the blurred band is the same everywhere.
 */
function drawStretchedShadow(
  context: CanvasRenderingContext2D,
  card: RoundedBox,
  shape: RoundedBox,
  color: string,
  blur: number,
): boolean {
  // The blur reaches three standard deviations (half the blur radius each) beyond the shape.
  const reach = Math.ceil(1.5 * blur) + 1;
  const corner = shape.radius + 2 * reach;
  const core = 2 * (shape.radius + reach) + 2;
  if (shape.width < core || shape.height < core) return false;
  const size = core + 2 * reach;
  const tile = document.createElement('canvas');
  tile.width = tile.height = size;
  // Kept in memory as the picture is: one on the graphics card would start its context (more
  // than a second in the desktop window's engine) and be read back.
  const tileContext = tile.getContext('2d', { willReadFrequently: true })!;
  blurShape(
    tileContext,
    { x: reach, y: reach, width: core, height: core, radius: shape.radius },
    color,
    blur,
  );

  const left = shape.x - reach;
  const top = shape.y - reach;
  const middleWidth = shape.width + 2 * reach - 2 * corner;
  const middleHeight = shape.height + 2 * reach - 2 * corner;
  const columns = [
    [0, corner, left, corner],
    [corner, size - 2 * corner, left + corner, middleWidth],
    [size - corner, corner, left + corner + middleWidth, corner],
  ] as const;
  const rows = [
    [0, corner, top, corner],
    [corner, size - 2 * corner, top + corner, middleHeight],
    [size - corner, corner, top + corner + middleHeight, corner],
  ] as const;
  // The stretched middle is flat, so nearest-neighbour copies it exactly.
  context.imageSmoothingEnabled = false;
  for (const [column, [sx, sw, dx, dw]] of columns.entries())
    for (const [row, [sy, sh, dy, dh]] of rows.entries()) {
      // The flat middle lies under the card (the blur reaches further than the offset), and
      // drawing it over the whole picture would cost most of the time.
      if (column === 1 && row === 1 && within(card, { x: dx, y: dy, width: dw, height: dh }))
        continue;
      context.drawImage(tile, sx, sy, sw, sh, dx, dy, dw, dh);
    }
  return true;
}

/**
 * Draws the card's shadow onto the finished picture, where the backdrop shows: inside the
 * rounded backdrop and outside the card, as a box-shadow is. The card is opaque, so drawing the
 * shadow on top there looks as if it lay under the card. Boxes are in the canvas's pixels.
 */
export function drawCardShadow(
  context: CanvasRenderingContext2D,
  backdrop: RoundedBox,
  card: RoundedBox,
  scale: number,
): void {
  const ring = new Path2D();
  roundedRect(ring, backdrop);
  roundedRect(ring, card);
  context.save();
  context.clip(ring, 'evenodd');
  for (const layer of CARD_SHADOW) {
    const shape = layerShape(layer, card, scale);
    const blur = layer.blur * scale;
    if (!drawStretchedShadow(context, card, shape, layer.color, blur)) {
      context.save();
      blurShape(context, shape, layer.color, blur);
      context.restore();
    }
  }
  context.restore();
}
