import { useAtom, useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useRef, useState } from 'react';
import { selectedSnippetIdAtom, snippetListVisibleAtom } from '@/data/atoms';
import { useSettingsDialog } from '@/data/useSettingsDialog';
import {
  ResizableHandle,
  ResizablePanel,
  ResizablePanelGroup,
  type ResizablePanelHandle,
} from '@/kit/Resizable';
import { SidebarProvider } from '@/kit/SidebarProvider';
import { useIsMobile } from '@/kit/useIsMobile';
import { AppSidebar } from '@/library/AppSidebar';
import { SnippetListPanel } from '@/library/SnippetListPanel';
import { SettingsDialog } from '@/settings/SettingsDialog';
import { SnippetDetailView } from '@/workspace/SnippetDetailView';

const LIST_PANE_SIZE = 35;

/** The workspace: sidebar, snippet list and the open snippet, one of the two on narrow windows. */
export function AppLayout() {
  const isMobile = useIsMobile();
  // Each form mounts its own sidebar state and pane group, so crossing 768 px starts both afresh.
  return isMobile ? <NarrowLayout key="narrow" /> : <WideLayout key="wide" />;
}

function WorkspaceSettingsDialog() {
  const { isOpen, closeSettings } = useSettingsDialog();
  return <SettingsDialog open={isOpen} onOpenChange={(open) => !open && closeSettings()} />;
}

function NarrowLayout() {
  const [selectedSnippetId, setSelectedSnippetId] = useAtom(selectedSnippetIdAtom);
  return (
    <SidebarProvider defaultOpen={false}>
      <AppSidebar />
      <main className="flex h-screen w-full flex-col overflow-hidden">
        {selectedSnippetId ? (
          <SnippetDetailView showBackButton onBack={() => setSelectedSnippetId(null)} />
        ) : (
          <SnippetListPanel />
        )}
      </main>
      <WorkspaceSettingsDialog />
    </SidebarProvider>
  );
}

function WideLayout() {
  const listVisible = useAtomValue(snippetListVisibleAtom);
  const setListVisible = useSetAtom(snippetListVisibleAtom);
  const listPane = useRef<ResizablePanelHandle | null>(null);
  // Pane sizes are not stored: each mount starts from these.
  const [initialListSize] = useState(() => (listVisible ? LIST_PANE_SIZE : 0));

  // A change made elsewhere (the sidebar) opens or closes the pane through its own handle.
  useEffect(() => {
    const pane = listPane.current;
    if (!pane) return;
    if (listVisible && pane.isCollapsed()) pane.expand();
    if (!listVisible && !pane.isCollapsed()) pane.collapse();
  }, [listVisible]);

  return (
    <SidebarProvider defaultOpen>
      <AppSidebar />
      <main className="flex h-screen w-full flex-col overflow-hidden">
        <ResizablePanelGroup direction="horizontal">
          <ResizablePanel
            id="snippet-list"
            ref={listPane}
            defaultSize={initialListSize}
            minSize={25}
            maxSize={40}
            collapsible
            collapsedSize={0}
            onCollapse={() => setListVisible(false)}
            onExpand={() => setListVisible(true)}
          >
            {listVisible && <SnippetListPanel />}
          </ResizablePanel>
          <ResizableHandle withHandle />
          <ResizablePanel id="snippet-display" defaultSize={100 - initialListSize} minSize={30}>
            <SnippetDetailView showSidebarTrigger={!listVisible} />
          </ResizablePanel>
        </ResizablePanelGroup>
      </main>
      <WorkspaceSettingsDialog />
    </SidebarProvider>
  );
}
