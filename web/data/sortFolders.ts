import type { FolderRow } from '@/store/appSchema';

function sortName(folder: FolderRow): string {
  return (folder.name ?? '').toLowerCase();
}

/** By lower-cased name, plain character-code order; equal names keep the order they came in. */
export function sortFolders(folders: FolderRow[]): FolderRow[] {
  return [...folders].sort((a, b) => {
    const left = sortName(a);
    const right = sortName(b);
    return left < right ? -1 : left > right ? 1 : 0;
  });
}
