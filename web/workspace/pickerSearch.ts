/** The pickers' search: a row matches when its name contains the typed text, case ignored. */
export const matchesPickerName = (value: string, search: string, keywords?: string[]) =>
  (keywords ?? [value]).join(' ').toLowerCase().includes(search.trim().toLowerCase()) ? 1 : 0;

/** The entry already named as typed (case ignored), so creating it again is not offered. */
export function findByPickerName<T extends { name?: string | null }>(
  entries: readonly T[],
  typed: string,
): T | undefined {
  const wanted = typed.trim().toLowerCase();
  if (!wanted) return undefined;
  return entries.find((entry) => (entry.name ?? '').toLowerCase() === wanted);
}
