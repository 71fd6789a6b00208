export const PROGRESS_START = 10;
export const PROGRESS_CEILING = 90;
export const PROGRESS_STEP_MS = 800;

/** One tick of the waiting bar: quick at first, slower as it nears the ceiling it rests at. */
export function nextProgress(value: number): number {
  return Math.min(PROGRESS_CEILING, value + Math.max(1, 10 * (1 - value / 100)));
}
