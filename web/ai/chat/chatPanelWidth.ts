import { CHAT_WIDTH_KEY } from '@/data/chatWidthKey';

export const DEFAULT_CHAT_WIDTH = 600;
/** Dragging below this share of the window closes the panel. */
export const MIN_WIDTH_SHARE = 0.15;
/** The panel always leaves this much of the window uncovered. */
export const WINDOW_MARGIN = 100;

export function loadChatWidth(): number {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(CHAT_WIDTH_KEY);
  } catch {
    // Storage switched off: the default width.
  }
  const width = stored === null || stored.trim() === '' ? NaN : Number(stored);
  return Number.isFinite(width) ? width : DEFAULT_CHAT_WIDTH;
}

export function saveChatWidth(width: number): void {
  try {
    localStorage.setItem(CHAT_WIDTH_KEY, String(width));
  } catch (error) {
    console.error('Error saving chat width:', error);
  }
}

export type DragStep = { close: true } | { close: false; width: number };

/** Where a resize drag that began at `startX` with `startWidth` stands with the pointer at `x`. */
export function dragStep(
  startX: number,
  startWidth: number,
  x: number,
  windowWidth: number,
): DragStep {
  const delta = startX - x;
  const wanted = startWidth + delta;
  const minimum = windowWidth * MIN_WIDTH_SHARE;
  if (delta < 0 && wanted < minimum) return { close: true };
  return { close: false, width: Math.min(Math.max(wanted, minimum), windowWidth - WINDOW_MARGIN) };
}
