// Names offered for saved files. An empty stem would give a hidden ".pdf" or ".png", so it falls
// back to a plain word.

export function pdfFileName(title: string | null | undefined): string {
  const stem = (title ?? '').replace(/[^a-zA-Z0-9]/gu, '-').toLowerCase();
  return `${stem || 'snippet'}.pdf`;
}

// Separators and the characters file systems refuse would turn a default name into a path or an
// invalid name in the desktop save dialog.
// eslint-disable-next-line no-control-regex -- control characters are among those it replaces
const UNSAFE_FILE_NAME_CHARACTERS = /[\\/:*?"<>|\u0000-\u001f]/g;

export function screenshotFileName(title: string | null | undefined): string {
  const stem = (title ?? '')
    .replace(/\s+/g, '-')
    .replace(UNSAFE_FILE_NAME_CHARACTERS, '-')
    .toLowerCase();
  return `${stem || 'untitled'}.png`;
}
