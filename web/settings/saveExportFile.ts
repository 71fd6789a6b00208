import { isDesktopShell } from '@/shell/bridge/hostBridge';

// Loaded the first time an export needs them, then kept.
let hostModules: Promise<
  [typeof import('./hostSaveDialog'), typeof import('./hostFileWrite')]
> | null = null;

function loadHostModules() {
  hostModules ??= Promise.all([import('./hostSaveDialog'), import('./hostFileWrite')]).catch(
    (error: unknown) => {
      hostModules = null;
      throw error;
    },
  );
  return hostModules;
}

/**
 * Saves the export text: through the host's save dialog and file write in the desktop shell,
 * as a download in a browser. Resolves to false when the user cancelled the dialog.
 */
export async function saveExportFile(text: string, fileName: string): Promise<boolean> {
  if (isDesktopShell()) {
    const [{ showSaveDialog }, { writeHostFile }] = await loadHostModules();
    const path = await showSaveDialog({
      title: 'Export Snippets',
      defaultPath: fileName,
      filters: [{ name: 'JSON', extensions: ['json'] }],
    });
    if (!path) return false;
    await writeHostFile(path, new TextEncoder().encode(text));
    return true;
  }
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  URL.revokeObjectURL(url);
  link.remove();
  return true;
}
