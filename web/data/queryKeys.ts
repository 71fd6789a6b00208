// Query-cache keys of the library's live queries. Invalidating ["snippets"] refreshes every list,
// since each list key begins with it; ["snippet", id] stands apart.

export const snippetQueryKeys = {
  all: ['snippets'] as const,
  byStatus: (status: string) => ['snippets', 'status', status] as const,
  byFolder: (folderId: string) => ['snippets', 'folder', folderId] as const,
  byTags: (tagIds: readonly string[]) => ['snippets', 'tags', ...tagIds] as const,
  favorites: ['snippets', 'favorites'] as const,
  shared: ['snippets', 'shared'] as const,
  one: (id: string) => ['snippet', id] as const,
};

export const folderQueryKey = ['folders'] as const;
export const tagQueryKey = ['tags'] as const;
