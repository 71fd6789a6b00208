import { FolderOpen, Share2, Star, Trash2, type LucideIcon } from 'lucide-react';
import { useNavigate } from 'react-router';
import { SidebarMenuButton } from '@/kit/SidebarMenuButton';
import {
  SidebarGroup,
  SidebarGroupContent,
  SidebarGroupLabel,
  SidebarMenu,
  SidebarMenuItem,
} from '@/kit/SidebarParts';
import {
  isAllSnippetsAddress,
  useLibraryAddress,
  viewPath,
  type LibraryAddress,
  type LibraryView,
} from './libraryAddress';

interface LibraryEntry {
  label: string;
  icon: LucideIcon;
  view: LibraryView | null;
  isActive: (address: LibraryAddress) => boolean;
}

const ENTRIES: LibraryEntry[] = [
  { label: 'All Snippets', icon: FolderOpen, view: null, isActive: isAllSnippetsAddress },
  { label: 'Favorites', icon: Star, view: 'favorites', isActive: (a) => a.view === 'favorites' },
  { label: 'Shared', icon: Share2, view: 'shared', isActive: (a) => a.view === 'shared' },
  { label: 'Trash', icon: Trash2, view: 'trash', isActive: (a) => a.view === 'trash' },
];

export interface LibrarySectionProps {
  commonSidebarClick: () => void;
}

/** The four library views; the highlight follows the address on every render. */
export function LibrarySection({ commonSidebarClick }: LibrarySectionProps) {
  const navigate = useNavigate();
  const address = useLibraryAddress();

  return (
    <SidebarGroup>
      <SidebarGroupLabel>Library</SidebarGroupLabel>
      <SidebarGroupContent>
        <SidebarMenu>
          {ENTRIES.map(({ label, icon: Icon, view, isActive }) => (
            <SidebarMenuItem key={label}>
              <SidebarMenuButton
                isActive={isActive(address)}
                tooltip={label}
                onClick={() => {
                  void navigate(viewPath(view));
                  commonSidebarClick();
                }}
              >
                <Icon />
                <span>{label}</span>
              </SidebarMenuButton>
            </SidebarMenuItem>
          ))}
        </SidebarMenu>
      </SidebarGroupContent>
    </SidebarGroup>
  );
}
