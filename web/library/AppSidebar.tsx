import { Plus, Settings } from 'lucide-react';
import { useSettingsDialog } from '@/data/useSettingsDialog';
import { useSnippetMutations } from '@/data/snippetMutations';
import { Button } from '@/kit/Button';
import { Sidebar } from '@/kit/Sidebar';
import { SidebarMenuButton } from '@/kit/SidebarMenuButton';
import {
  SidebarContent,
  SidebarFooter,
  SidebarHeader,
  SidebarMenu,
  SidebarMenuItem,
} from '@/kit/SidebarParts';
import { useSidebar } from '@/kit/sidebarContext';
import { useIsMobile } from '@/kit/useIsMobile';
import { FoldersSection } from './FoldersSection';
import { LibrarySection } from './LibrarySection';
import { TagsSection } from './TagsSection';
import { useCommonSidebarClick } from './useCommonSidebarClick';
import { useCreateSnippetHere } from './useCreateSnippetHere';

/** The workspace's left sidebar: new snippet, library views, folders, tags and settings. */
export function AppSidebar() {
  // The writes only: the lists' hook would draw the whole sidebar again at every list refresh.
  const { createSnippet } = useSnippetMutations();
  const createSnippetHere = useCreateSnippetHere(createSnippet);
  const { openSettings } = useSettingsDialog();
  const { setOpenMobile } = useSidebar();
  const isMobile = useIsMobile();
  const commonSidebarClick = useCommonSidebarClick();

  return (
    <Sidebar>
      <SidebarHeader>
        <Button
          className="w-full bg-primary/90 hover:bg-primary/80"
          onClick={() => {
            createSnippetHere();
            if (isMobile) setOpenMobile(false);
          }}
        >
          <Plus />
          New Snippet
        </Button>
      </SidebarHeader>
      <SidebarContent className="scrollbar-hide">
        <LibrarySection commonSidebarClick={commonSidebarClick} />
        <FoldersSection commonSidebarClick={commonSidebarClick} />
        <TagsSection commonSidebarClick={commonSidebarClick} />
      </SidebarContent>
      <SidebarFooter className="border-t">
        <SidebarMenu>
          <SidebarMenuItem>
            <SidebarMenuButton tooltip="User Settings" onClick={() => openSettings('account')}>
              <Settings />
              <span>User Settings</span>
            </SidebarMenuButton>
          </SidebarMenuItem>
        </SidebarMenu>
      </SidebarFooter>
    </Sidebar>
  );
}
