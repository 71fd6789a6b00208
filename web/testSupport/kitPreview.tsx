// A page of kit pieces under the real style sheet, for browser checks and screenshots.
import '@/index.css';
import { createStore, Provider } from 'jotai';
import { Bold, FolderOpen, Star, Trash2 } from 'lucide-react';
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { Alert, AlertDescription } from '@/kit/Alert';
import { Badge } from '@/kit/Badge';
import { Button } from '@/kit/Button';
import { Card, CardContent, CardHeader, CardTitle } from '@/kit/Card';
import { Checkbox } from '@/kit/Checkbox';
import { Input } from '@/kit/Input';
import { Label } from '@/kit/Label';
import { NotificationToaster } from '@/kit/NotificationToaster';
import { notify } from '@/kit/notify';
import { Progress } from '@/kit/Progress';
import { ResizableHandle, ResizablePanel, ResizablePanelGroup } from '@/kit/Resizable';
import { Separator } from '@/kit/Separator';
import { Sidebar } from '@/kit/Sidebar';
import {
  SidebarContent,
  SidebarGroup,
  SidebarGroupLabel,
  SidebarMenu,
  SidebarMenuItem,
} from '@/kit/SidebarParts';
import { SidebarMenuButton } from '@/kit/SidebarMenuButton';
import { SidebarProvider } from '@/kit/SidebarProvider';
import { SidebarTrigger } from '@/kit/SidebarTrigger';
import { Slider } from '@/kit/Slider';
import { Switch } from '@/kit/Switch';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/kit/Tabs';
import { Textarea } from '@/kit/Textarea';
import { Toaster } from '@/kit/Toaster';
import { toast } from '@/kit/toastStore';
import { Toggle } from '@/kit/Toggle';
import { TooltipProvider } from '@/kit/Tooltip';
import { ThemeRoot } from '@/shell/theme/ThemeRoot';

declare global {
  interface Window {
    kitEvents: string[];
  }
}
window.kitEvents = [];
const record = (event: string) => window.kitEvents.push(event);

function Panes() {
  const [listVisible, setListVisible] = useState(true);
  return (
    <ResizablePanelGroup
      direction="horizontal"
      className="min-h-0 flex-1"
      onLayout={(sizes) => record(`layout ${sizes.map((size) => Math.round(size)).join(',')}`)}
    >
      <ResizablePanel
        id="snippet-list"
        defaultSize={35}
        minSize={25}
        maxSize={40}
        collapsible
        collapsedSize={0}
        onCollapse={() => {
          record('collapse');
          setListVisible(false);
        }}
        onExpand={() => {
          record('expand');
          setListVisible(true);
        }}
      >
        {listVisible && (
          <div className="snippet-scrollbar h-full overflow-auto p-4" data-testid="list-pane">
            <div className="snippet-list-item rounded-md border p-3">
              Selectable? No: a list item
            </div>
            {Array.from({ length: 30 }, (_, index) => (
              <p key={index} className="py-1 text-sm">
                Snippet {index + 1}
              </p>
            ))}
          </div>
        )}
      </ResizablePanel>
      <ResizableHandle withHandle />
      <ResizablePanel id="snippet-display" defaultSize={65} minSize={30}>
        <div className="h-full space-y-4 overflow-auto p-6" data-testid="detail-pane">
          <div className="flex flex-wrap items-center gap-2">
            <Button data-testid="primary-button">Save Changes</Button>
            <Button variant="secondary">Secondary</Button>
            <Button variant="outline">Outline</Button>
            <Button variant="ghost">Ghost</Button>
            <Button variant="destructive">
              <Trash2 /> Delete
            </Button>
            <Button variant="link">Link</Button>
            <Button size="icon" variant="outline" aria-label="Favourite">
              <Star />
            </Button>
            <Toggle aria-label="Bold" defaultPressed>
              <Bold />
            </Toggle>
          </div>
          <div className="flex items-center gap-2">
            <Badge>default</Badge>
            <Badge variant="secondary">secondary</Badge>
            <Badge variant="destructive">destructive</Badge>
            <Badge variant="outline">outline</Badge>
          </div>
          <Input
            placeholder="Title"
            defaultValue="A title you can select"
            data-testid="text-field"
          />
          <Textarea className="description" defaultValue="A description you can select" />
          <div className="flex items-center gap-4">
            <div className="flex items-center gap-2">
              <Checkbox id="check" defaultChecked />
              <Label htmlFor="check">Generate lowercase tags</Label>
            </div>
            <Switch defaultChecked aria-label="Start at login" />
            <Switch aria-label="Off" />
          </div>
          <Slider defaultValue={[14]} min={12} max={20} step={1} />
          <Progress value={60} />
          <Tabs defaultValue="account">
            <TabsList>
              <TabsTrigger value="account">Account</TabsTrigger>
              <TabsTrigger value="editor">Editor</TabsTrigger>
              <TabsTrigger value="data">Data</TabsTrigger>
            </TabsList>
            <TabsContent value="account">Account settings</TabsContent>
          </Tabs>
          <Card>
            <CardHeader>
              <CardTitle>Export Data</CardTitle>
            </CardHeader>
            <CardContent>
              <Separator className="mb-4" />
              <article className="prose" data-testid="markdown">
                <p>Rendered markdown text that can be selected.</p>
              </article>
            </CardContent>
          </Card>
          <Alert variant="destructive">
            <AlertDescription>Something failed.</AlertDescription>
          </Alert>
          <div className="flex gap-2">
            <Button
              variant="outline"
              onClick={() =>
                toast({
                  title: 'Offline',
                  description: 'No internet connection',
                  variant: 'destructive',
                })
              }
            >
              Titled notice
            </Button>
            <Button
              variant="outline"
              onClick={() => notify.success('Snippet saved', { description: 'All changes kept' })}
            >
              Stacked notice
            </Button>
          </div>
        </div>
      </ResizablePanel>
    </ResizablePanelGroup>
  );
}

function Preview() {
  return (
    <SidebarProvider>
      <Sidebar>
        <SidebarContent>
          <SidebarGroup>
            <SidebarGroupLabel>Library</SidebarGroupLabel>
            <SidebarMenu>
              <SidebarMenuItem>
                <SidebarMenuButton isActive data-testid="sidebar-entry">
                  <FolderOpen /> <span>All Snippets</span>
                </SidebarMenuButton>
              </SidebarMenuItem>
              <SidebarMenuItem>
                <SidebarMenuButton>
                  <Star /> <span>Favorites</span>
                </SidebarMenuButton>
              </SidebarMenuItem>
            </SidebarMenu>
          </SidebarGroup>
        </SidebarContent>
      </Sidebar>
      <main className="flex h-svh min-w-0 flex-1 flex-col">
        <header className="flex h-12 items-center gap-2 border-b px-2">
          <SidebarTrigger />
          <span className="text-sm font-medium">Kit preview</span>
        </header>
        <Panes />
      </main>
    </SidebarProvider>
  );
}

const root = document.getElementById('root');
if (!root) throw new Error('Root element not found');
createRoot(root).render(
  <StrictMode>
    <Provider store={createStore()}>
      <ThemeRoot>
        <TooltipProvider>
          <Toaster />
          <NotificationToaster />
          <Preview />
        </TooltipProvider>
      </ThemeRoot>
    </Provider>
  </StrictMode>,
);
