// The page's component tree: the query cache, the shared dialogs, the application root, and beside
// them the notification host.

import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { Toaster } from 'sonner';
import { ConfirmProvider } from '../dialogs/DialogHost';
import { useColorScheme } from '../theme/colorScheme';
import { ErrorBoundary } from './ErrorBoundary';
import { AppRoot } from './AppRoot';

export const queryClient = new QueryClient({
  defaultOptions: { queries: { staleTime: 60_000, refetchOnWindowFocus: false } },
});

export function App() {
  const scheme = useColorScheme();
  return (
    <QueryClientProvider client={queryClient}>
      <ConfirmProvider>
        <ErrorBoundary region="window">
          <AppRoot />
        </ErrorBoundary>
      </ConfirmProvider>
      <Toaster position="bottom-right" richColors closeButton theme={scheme} />
    </QueryClientProvider>
  );
}
