// The page's one query cache: the component tree provides it, and code outside the tree (a chat
// turn that changed a document) invalidates its entries.

import { QueryClient } from '@tanstack/react-query';

export const queryClient = new QueryClient({
  defaultOptions: { queries: { staleTime: 60_000, refetchOnWindowFocus: false } },
});
