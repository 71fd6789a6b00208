import { createContext, useContext } from 'react';
import type { Folder } from '@/data/useFolders';

export interface FolderLookup {
  byId: ReadonlyMap<string, Folder>;
  isLoading: boolean;
}

/**
 * The folders as the list panel read them through `useFolders`, handed to its rows: one live
 * query for the whole list instead of one per row.
 */
export const FolderLookupContext = createContext<FolderLookup>({
  byId: new Map(),
  isLoading: true,
});

export function useFolderLookup(): FolderLookup {
  return useContext(FolderLookupContext);
}
