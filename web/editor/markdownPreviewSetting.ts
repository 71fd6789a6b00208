const PREVIEW_KEY = 'markdown-preview-visible';

/** The stored preview flag: no entry means shown, any text but "true" hidden. */
export function readMarkdownPreviewVisible(): boolean {
  try {
    const stored = window.localStorage.getItem(PREVIEW_KEY);
    return stored === null ? true : stored === 'true';
  } catch {
    return true;
  }
}

export function writeMarkdownPreviewVisible(visible: boolean): void {
  try {
    window.localStorage.setItem(PREVIEW_KEY, visible ? 'true' : 'false');
  } catch {
    // kept for this pane only
  }
}
