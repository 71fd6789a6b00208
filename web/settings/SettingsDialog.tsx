import { useAtom } from 'jotai';
import { settingsTabAtom, type SettingsTab } from '@/data/atoms';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '@/kit/Dialog';
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from '@/kit/Select';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '@/kit/Tabs';
import { useIsMobile } from '@/kit/useIsMobile';
import { AccountTab } from './AccountTab';
import { DataTab } from './DataTab';
import { EditorTab } from './EditorTab';
import { useImportSnippets } from './useImportSnippets';
import { useSettingWriters } from './useSettingWriters';
import { useStartAtLogin } from './useStartAtLogin';
import { useUserSettings } from './useUserSettings';

interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const TABS: { value: SettingsTab; label: string }[] = [
  { value: 'account', label: 'Account' },
  { value: 'editor', label: 'Editor' },
  { value: 'data', label: 'Data' },
];

/**
 * Profile, appearance, editor and AI preferences, export, import and account deletion. Mounted
 * for as long as the workspace shows, open or closed, so its loaders run once per workspace and
 * an import goes on while the dialog is closed.
 */
export function SettingsDialog({ open, onOpenChange }: SettingsDialogProps) {
  const [activeTab, setActiveTab] = useAtom(settingsTabAtom);
  const isMobile = useIsMobile();
  const { userId } = useUserSettings();
  const writers = useSettingWriters(userId);
  const startAtLogin = useStartAtLogin();
  const importer = useImportSnippets();

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="flex h-[85vh] flex-col gap-4 sm:max-w-[672px]">
        <DialogHeader>
          <DialogTitle>Settings</DialogTitle>
          <DialogDescription>Configure your application settings</DialogDescription>
        </DialogHeader>
        <Tabs
          value={activeTab}
          onValueChange={(value) => setActiveTab(value as SettingsTab)}
          className="flex min-h-0 flex-1 flex-col"
        >
          {isMobile ? (
            <Select value={activeTab} onValueChange={(value) => setActiveTab(value as SettingsTab)}>
              <SelectTrigger aria-label="Settings tab">
                <SelectValue placeholder="Select tab" />
              </SelectTrigger>
              <SelectContent>
                {TABS.map((tab) => (
                  <SelectItem key={tab.value} value={tab.value}>
                    {tab.label}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          ) : (
            <TabsList className="grid w-full grid-cols-3">
              {TABS.map((tab) => (
                <TabsTrigger key={tab.value} value={tab.value}>
                  {tab.label}
                </TabsTrigger>
              ))}
            </TabsList>
          )}
          <div className="mt-4 min-h-0 flex-1 overflow-y-auto pr-1">
            <TabsContent value="account" className="mt-0">
              <AccountTab />
            </TabsContent>
            <TabsContent value="editor" className="mt-0">
              <EditorTab writers={writers} startAtLogin={startAtLogin} />
            </TabsContent>
            <TabsContent value="data" className="mt-0">
              <DataTab importer={importer} />
            </TabsContent>
          </div>
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
