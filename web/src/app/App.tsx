// The page's component tree: the query cache, the shared dialogs, the legal-acceptance gate in front
// of the application root, and beside them the notification host (so notifications show while the
// gate is closed too).

import { useEffect } from 'react';
import { QueryClientProvider } from '@tanstack/react-query';
import { Toaster } from 'sonner';
import { ConfirmProvider, PathDialogHost } from '../dialogs/api';
import { useColorScheme } from '../theme/colorScheme';
import { ErrorBoundary } from '../components/ErrorBoundary';
import { AppRoot } from './AppRoot';
import { LegalGate } from '../firstRun/api';
import { listenForOpenElsewhere } from './openElsewhere';
import { ConnectionBanner } from './ConnectionBanner';
import { installSaveRetry } from '../saving/api';
import { OstrelExecutionProvider, PendingRunDialog } from '../ostrels/api';
import { queryClient } from '../stores/queryClient';

export function App() {
  const scheme = useColorScheme();
  useEffect(() => listenForOpenElsewhere(), []);
  useEffect(() => installSaveRetry(), []);
  return (
    <QueryClientProvider client={queryClient}>
      <ConfirmProvider>
        <ErrorBoundary region="window">
          <LegalGate>
            <OstrelExecutionProvider>
              <AppRoot />
              <PendingRunDialog />
            </OstrelExecutionProvider>
          </LegalGate>
        </ErrorBoundary>
      </ConfirmProvider>
      <ConnectionBanner />
      <PathDialogHost />
      <Toaster position="bottom-right" richColors closeButton theme={scheme} />
    </QueryClientProvider>
  );
}
