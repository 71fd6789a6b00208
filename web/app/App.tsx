import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import type { AbstractPowerSyncDatabase } from '@powersync/common';
import { useCallback, useEffect, useState } from 'react';
import { BrowserRouter } from 'react-router';
import { AuthProvider } from '@/accounts/AuthProvider';
import { NotificationToaster } from '@/kit/NotificationToaster';
import { Toaster } from '@/kit/Toaster';
import { TooltipProvider } from '@/kit/Tooltip';
import { UpdateDialog } from '@/settings/UpdateDialog';
import type { BackendConnector } from '@/store/BackendConnector';
import { PowerSyncProvider } from '@/store/PowerSyncProvider';
import { AIChatMount } from './AIChatMount';
import { firstScreenPainted } from './firstScreenPainted';
import { AnalyticsProvider } from '@/shell/analytics/AnalyticsProvider';
import { InternetProvider } from '@/shell/connectivity/InternetProvider';
import { AppRoutes } from './routes/AppRoutes';
import { ThemeRoot } from '@/shell/theme/ThemeRoot';
import { checkForUpdate } from '@/shell/updates/checkForUpdate';
import { downloadAndInstall } from '@/shell/updates/downloadAndInstall';
import {
  initialUpdateProgress,
  type UpdateInfo,
  type UpdateProgress,
} from '@/shell/updates/updateTypes';

interface AppProps {
  queryClient: QueryClient;
  database: AbstractPowerSyncDatabase;
  connector: BackendConnector;
}

export function App({ queryClient, database, connector }: AppProps) {
  const [updateDialogOpen, setUpdateDialogOpen] = useState(false);
  const [pendingUpdate, setPendingUpdate] = useState<UpdateInfo | null>(null);
  const [updateProgress, setUpdateProgress] = useState<UpdateProgress>(initialUpdateProgress);
  const [chatOpen, setChatOpen] = useState(false);

  useEffect(() => {
    void checkForUpdate().then((update) => {
      if (!update) return;
      setPendingUpdate(update);
      setUpdateDialogOpen(true);
    });
  }, []);

  const handleUpdate = useCallback(async () => {
    if (pendingUpdate) await downloadAndInstall(pendingUpdate, setUpdateProgress);
  }, [pendingUpdate]);

  return (
    // Starting the analytics service takes the main thread for a good part of a second: it waits
    // for the first screen to paint, and what is reported before then is kept for it.
    <AnalyticsProvider startsAfter={firstScreenPainted}>
      <ThemeRoot>
        <InternetProvider>
          <QueryClientProvider client={queryClient}>
            <BrowserRouter>
              <PowerSyncProvider database={database} connector={connector}>
                <AuthProvider>
                  <TooltipProvider>
                    <Toaster />
                    <NotificationToaster />
                    <AIChatMount open={chatOpen} onOpenChange={setChatOpen} />
                    <UpdateDialog
                      isOpen={updateDialogOpen}
                      onOpenChange={setUpdateDialogOpen}
                      onUpdate={handleUpdate}
                      downloadProgress={updateProgress}
                    />
                    <AppRoutes />
                  </TooltipProvider>
                </AuthProvider>
              </PowerSyncProvider>
            </BrowserRouter>
          </QueryClientProvider>
        </InternetProvider>
      </ThemeRoot>
    </AnalyticsProvider>
  );
}
