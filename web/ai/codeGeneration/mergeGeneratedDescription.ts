/**
 * The snippet's description after a generation: this panel's earlier contribution is replaced
 * while it is still there untouched; otherwise the new text is appended as a paragraph.
 */
export function mergeGeneratedDescription(
  current: string | null | undefined,
  generated: string,
  previous: string | null | undefined,
): string {
  const base = current ?? '';
  if (previous) {
    const at = base.indexOf(previous);
    if (at !== -1) return base.slice(0, at) + generated + base.slice(at + previous.length);
  }
  return base !== '' ? `${base}\n\n${generated}` : generated;
}
