import { useCallback } from 'react';
import { hasFragmentContent } from '@/data/fragmentContent';
import { useFolders } from '@/data/useFolders';
import { useSnippets } from '@/data/useSnippets';
import { notify } from '@/kit/notify';
import { exportFileName, serializeExport, toExportedSnippets } from './exportedSnippet';
import { saveExportFile } from './saveExportFile';

/** Exports every snippet not in the trash to a JSON file; reports through notices, never throws. */
export function useExportSnippets() {
  const { snippets, isLoading: snippetsLoading } = useSnippets();
  // Folder names come from their own list: exporting before it has loaded would drop them all.
  const { folders, isLoading: foldersLoading } = useFolders();

  const exportSnippets = useCallback(async () => {
    try {
      const text = serializeExport(toExportedSnippets(snippets, folders));
      const saved = await saveExportFile(text, exportFileName());
      if (!saved) return;
      notify.success('Snippets exported successfully');
    } catch (error) {
      console.error('Error exporting snippets:', error);
      notify.error('Failed to export snippets');
    }
  }, [snippets, folders]);

  // The export writes every fragment: it waits until the list's records carry them.
  const isLoading = snippetsLoading || foldersLoading || !hasFragmentContent(snippets);
  return { exportSnippets, isLoading };
}
