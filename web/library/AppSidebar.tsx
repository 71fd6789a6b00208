import { useSetAtom } from 'jotai';
import { Heart, Library, Share2, Trash2 } from 'lucide-react';
import { useSearchParams } from 'react-router';
import { snippetListVisibleAtom } from '@/data/atoms';
import { Sidebar } from '@/kit/Sidebar';
import { SidebarMenuButton } from '@/kit/SidebarMenuButton';
import {
  SidebarContent,
  SidebarGroup,
  SidebarGroupLabel,
  SidebarMenu,
  SidebarMenuItem,
} from '@/kit/SidebarParts';

const VIEWS = [
  { view: null, label: 'All Snippets', icon: Library },
  { view: 'favorites', label: 'Favorites', icon: Heart },
  { view: 'shared', label: 'Shared', icon: Share2 },
  { view: 'trash', label: 'Trash', icon: Trash2 },
] as const;

// Stands in for the library sidebar (views only) until folders and tags arrive.
export function AppSidebar() {
  const [searchParams, setSearchParams] = useSearchParams();
  const setListVisible = useSetAtom(snippetListVisibleAtom);
  const current = searchParams.get('view');

  return (
    <Sidebar>
      <SidebarContent className="scrollbar-hide">
        <SidebarGroup>
          <SidebarGroupLabel>Library</SidebarGroupLabel>
          <SidebarMenu>
            {VIEWS.map(({ view, label, icon: Icon }) => (
              <SidebarMenuItem key={label}>
                <SidebarMenuButton
                  isActive={current === view}
                  onClick={() => {
                    setSearchParams(view ? { view } : {});
                    setListVisible(true);
                  }}
                >
                  <Icon />
                  <span>{label}</span>
                </SidebarMenuButton>
              </SidebarMenuItem>
            ))}
          </SidebarMenu>
        </SidebarGroup>
      </SidebarContent>
    </Sidebar>
  );
}
