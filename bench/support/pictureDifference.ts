// How far two PNG pictures differ, pixel by pixel, decoded in the benchmark's own browser page.

export interface PictureDifference {
  sameSize: boolean;
  /** Pixels whose colour or opacity differs at all, those that differ by more than 4 of 255 in
   * a channel, and the largest difference in one channel. */
  differing: number;
  beyondFour: number;
  total: number;
  largest: number;
  /** The smallest box holding every differing pixel: [left, top, right, bottom]. */
  box: [number, number, number, number] | null;
}

/** In the page: the body of an async function comparing two base64 PNGs; answers a PictureDifference. */
export const pictureDifferenceScript = (pictures: [string, string]) => `
  const [first, second] = await Promise.all(${JSON.stringify(pictures)}.map(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, image.width, image.height);
  }));
  const total = first.width * first.height;
  if (first.width !== second.width || first.height !== second.height)
    return { sameSize: false, differing: total, beyondFour: total, total, largest: 255, box: null };
  let differing = 0, beyondFour = 0, largest = 0, box = null;
  for (let pixel = 0; pixel < total; pixel += 1) {
    let most = 0;
    for (let channel = 0; channel < 4; channel += 1) {
      const i = pixel * 4 + channel;
      most = Math.max(most, Math.abs(first.data[i] - second.data[i]));
    }
    if (most === 0) continue;
    differing += 1;
    if (most > 4) beyondFour += 1;
    largest = Math.max(largest, most);
    const x = pixel % first.width, y = Math.floor(pixel / first.width);
    box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
  }
  return { sameSize: true, differing, beyondFour, total, largest, box };
`;

export function describeDifference(difference: PictureDifference): string {
  if (!difference.sameSize) return 'different sizes';
  if (difference.differing === 0) return 'identical pixels';
  const share = ((100 * difference.differing) / difference.total).toFixed(2);
  return `${difference.differing} pixels differ (${share} %; ${difference.beyondFour} by more than 4), by at most ${difference.largest} of 255 in one channel, within [${difference.box!.join(', ')}]`;
}
