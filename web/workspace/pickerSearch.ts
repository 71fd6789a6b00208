/** The pickers' search: a row matches when its name contains the typed text, case ignored. */
export const matchesPickerName = (value: string, search: string, keywords?: string[]) =>
  (keywords ?? [value]).join(' ').toLowerCase().includes(search.trim().toLowerCase()) ? 1 : 0;
