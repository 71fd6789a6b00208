const PREVIEW_LINES = 2;
const PREVIEW_LENGTH = 120;

/** The description's first two lines, cut to 120 characters. */
export function descriptionPreview(description: string | null | undefined): string {
  return (description ?? '')
    .split('\n')
    .slice(0, PREVIEW_LINES)
    .join('\n')
    .slice(0, PREVIEW_LENGTH);
}
