import type { Snippet } from './snippetTypes';
import {
  useFavoriteSnippets,
  useMainSnippetList,
  useSharedSnippets,
  useSnippetById,
  useSnippetsByFolder,
  useSnippetsByStatus,
  useSnippetsByTags,
} from './snippetQueries';
import { useSnippetMutations } from './snippetMutations';

const NO_SNIPPETS: Snippet[] = [];

/**
 * The one hook over snippets and fragments: live lists and the writes. The `get…` members taking
 * an argument are hooks themselves and must be called on every render, in the same order.
 */
export function useSnippets() {
  const main = useMainSnippetList();
  const getFavoriteSnippets = useFavoriteSnippets();
  const getSharedSnippets = useSharedSnippets();
  const mutations = useSnippetMutations();

  return {
    snippets: main.data ?? NO_SNIPPETS,
    isLoading: main.isLoading,
    error: main.error,
    refetch: main.refetch,
    getSnippetsByStatus: useSnippetsByStatus,
    getSnippetsByFolder: useSnippetsByFolder,
    getSnippetsByTags: useSnippetsByTags,
    getFavoriteSnippets,
    getSharedSnippets,
    getSnippetById: useSnippetById,
    ...mutations,
  };
}

export type UseSnippetsResult = ReturnType<typeof useSnippets>;
