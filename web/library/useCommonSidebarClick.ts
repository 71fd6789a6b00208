import { useSetAtom } from 'jotai';
import { useCallback } from 'react';
import { selectedSnippetIdAtom, snippetListVisibleAtom } from '@/data/atoms';
import { useSidebar } from '@/kit/sidebarContext';
import { useIsMobile } from '@/kit/useIsMobile';

/** What every navigation from the sidebar does after changing the address. */
export function useCommonSidebarClick(): () => void {
  const setSelectedSnippetId = useSetAtom(selectedSnippetIdAtom);
  const setListVisible = useSetAtom(snippetListVisibleAtom);
  const { setOpenMobile } = useSidebar();
  const isMobile = useIsMobile();

  return useCallback(() => {
    setSelectedSnippetId(null);
    if (isMobile) setOpenMobile(false);
    setListVisible(true);
  }, [isMobile, setOpenMobile, setListVisible, setSelectedSnippetId]);
}
