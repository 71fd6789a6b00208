import { formatDistanceToNow } from 'date-fns';

/** "about 1 hour ago", "in 3 days": the distance of a stored time from now; null when it does not parse. */
export function relativeUpdateTime(stored: string | null | undefined): string | null {
  if (!stored) return null;
  const time = new Date(stored);
  if (Number.isNaN(time.getTime())) return null;
  return formatDistanceToNow(time, { addSuffix: true });
}
