import { createRoot } from 'react-dom/client';
import '../index.css';
import { App } from '@/app/App';
import { createQueryClient } from '@/app/queryClient';
import { isDevelopment } from '@/store/buildSettings';
import { backendClient } from '@/store/backendClient';
import { BackendConnector } from '@/store/BackendConnector';
import { createLocalDatabase } from '@/store/localDatabase';
import { exposeTestHooks } from '@/app/testHooks';
import { isDesktopShell } from '@/shell/bridge/hostBridge';
import { hasStoredSession } from '@/store/storedSession';
import { firstScreenPainted } from '@/app/firstScreenPainted';

console.log('App initialization - Development mode:', isDevelopment, 'ENV:', 'production');

const queryClient = createQueryClient();
// Signed out, the first screen is the sign-in form, which reads no local data: the file opens
// once that has painted, so opening it does not hold up the paint.
const database = createLocalDatabase({
  desktopShell: isDesktopShell(),
  opensAfter: hasStoredSession() ? undefined : firstScreenPainted,
});
const connector = new BackendConnector(backendClient);
exposeTestHooks({ queryClient, database, connector });

const rootElement = document.getElementById('root');
if (!rootElement) throw new Error('Root element not found');

// No StrictMode: its doubled effects in development would check for updates and report a
// missing route twice per page load.
createRoot(rootElement).render(
  <App queryClient={queryClient} database={database} connector={connector} />,
);
